// The six predefined colour schemes, as full region records and as the packed
// 240-byte table, both from one table of values.
#pragma once

#include <array>
#include <cstdint>

#include "colour/colour.h"

enum scheme_id {
    scheme_default1,
    scheme_default2,
    scheme_spring,
    scheme_summer,
    scheme_fall,
    scheme_winter
};
constexpr int scheme_count = 6;

// A scheme's names (its checkbox's title, its keyword) are in
// colour/scheme_names.h.

// The bytes of a record that carry a colour item, in record order.
constexpr std::array<int, item_count> item_bytes = {0,  1,  2,  3,  4,  5,  8,  9,  10, 11, 12, 13,
                                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                                    26, 27, 28, 29, 32, 33, 34, 35, 36, 37, 38, 39};

// Of each scheme's packed 36 bytes only the first 33 take part in recognising
// a scheme (record bytes 0-5, 8-29 and 32-36).
constexpr int scheme_compare_bytes = 33;

// scheme_values[i][s]: attribute byte of item_bytes[i] in scheme s.
extern const uint8_t scheme_values[item_count][scheme_count];

// Scheme s as a whole region record (bytes 6, 7, 30, 31 zero).
std::array<uint8_t, record_size> scheme_record(int scheme);
// The six schemes, 36 bytes each in record order, then 24 zero bytes.
const std::array<uint8_t, 240>& packed_schemes();

// Sets the colours to scheme s; nothing else.
void assign_scheme(int scheme, colours& to);

// Index of the first scheme whose compared bytes equal the record, or -1.
int matching_scheme(const uint8_t* record);
