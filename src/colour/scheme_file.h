// Scheme files: the colours of one or more regions as a small INI text that
// people can read, share and write by hand.
//
//   [scheme]
//   name = Harbour
//   base = winter              ; optional: fields left out come from this scheme
//   [Color1]
//   panels.normal = 1E         ; the attribute byte in hex ...
//   dialog.inverse = white on cyan   ; ... or FOREGROUND on BACKGROUND
//
// UTF-8, LF or CRLF line ends; ";" and "#" begin comments; section names in
// any case. In [scheme] a value is the rest of its line, so that a name may
// hold ";" or "#"; in a region section a comment may follow the value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/colour.h"

// The longest scheme file read: anything larger is not one.
constexpr std::size_t scheme_file_limit = 1024 * 1024;

// What is wrong with a scheme file, and on which line (1 is the first).
struct scheme_problem {
    int line;
    std::string what;
};

// One region's section: the fields it sets, by record byte.
struct scheme_section {
    int region = 0;                        // 1 B&W, 2 Color1, 3 Laptop, 4 Color2
    int line = 0;                          // of its [name]
    std::array<int, record_size> value;    // the attribute byte, or -1: not set here
    std::array<int, record_size> set_on{}; // the line that set it
    scheme_section() { value.fill(-1); }
};

struct scheme_file {
    std::string name, author, description;
    int base = -1; // a scheme_id, or -1: the host's own colours fill the rest
    std::vector<scheme_section> sections; // in the file's order, each region once
};

// Reads the text of a scheme file into `out`; the first fault found, if any.
std::optional<scheme_problem> parse_scheme_file(std::string_view text, scheme_file& out);

// The record a section makes: the fields it sets, the others from the base
// scheme, or from `current` (the region's record as the host has it) when
// the file names none. Bytes 6, 7, 30 and 31 are 0, as in every record written.
std::array<uint8_t, record_size>
section_record(const scheme_file& file, const scheme_section& section, const uint8_t* current);

// The text of a scheme file holding every field of the first `region_count`
// records of `block` (B&W, Color1, Laptop, Color2), each as its byte in hex
// followed by a comment naming its colours.
std::string scheme_file_text(const scheme_file& header, const uint8_t* block, int region_count);
