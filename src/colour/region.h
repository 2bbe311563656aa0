// The host's four colour regions, where each one's record lies, and the rules
// of the host's versions: which have Color2 and how many records they keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "colour/colour.h"

// By its place in the colour table: region r's record lies r records after
// the table's lead record, and at place r - 1 of the colour block.
enum class region : int { bw = 1, color1 = 2, laptop = 3, color2 = 4 };
constexpr int region_count_max = 4;

struct region_facts {
    region id;
    const char* keyword;      // on the command line, in upper case
    const char* key_name;     // its seven-character display name, chosen by key or keyword
    const char* box_name;     // ... chosen by its checkbox (B&W differs)
    const char* name;         // plain: "B&W", "Color1", "Laptop", "Color2"
    const char* spelled_also; // the keyword's British spelling ("COLOUR1"), or nullptr
};
const region_facts& facts_of(region r);
// The region a command-line word names (its keyword or the keyword's other
// spelling, in any case), or nothing.
std::optional<region> region_of_keyword(std::string_view word);
// The region of a number 1-4 (a region byte, a record's place), or nothing.
std::optional<region> region_of_number(int number);

constexpr int record_index(region r) {
    return static_cast<int>(r);
}
// The file offset of region r's record in a colour table at `table`.
constexpr int64_t record_offset(int64_t table, region r) {
    return table + int64_t{record_size} * record_index(r);
}
// The file offset of the colour block (B&W's record) in a table at `table`.
constexpr int64_t block_offset(int64_t table) {
    return record_offset(table, region::bw);
}
// Region r's record within a colour block.
constexpr int block_place(region r) {
    return record_size * (record_index(r) - 1);
}

// Host versions by the host's file date (FAT packed, compared unsigned): up to
// 1 October 1989 version 2 (refused), up to 1 January 1993 version 3 (no
// Color2), later version 4.
constexpr uint16_t last_version2_date = 4929;
constexpr uint16_t last_version3_date = 6689;
constexpr int version_of_date(uint16_t date) {
    return date <= last_version2_date ? 2 : date <= last_version3_date ? 3 : 4;
}
constexpr bool has_color2(int version) {
    return version == 4;
}
// The editor's Color2 key does nothing on a host of this version: one of
// version 3, known to have no Color2. (A version-2 host reaches the editor
// only through a region keyword, and there the key switches as before.)
constexpr bool color2_key_refused(int version) {
    return version == 3;
}
// The records a host of this version keeps: 3 or 4.
constexpr int region_count(int version) {
    return has_color2(version) ? 4 : 3;
}
