// The six predefined schemes by name: as the editor's checkboxes title them,
// and as a scheme file or the command line may spell them.
#pragma once

#include <cstdint>
#include <string_view>

// "Default #1", "Default #2", "Spring", "Summer", "Fall", "Winter".
const char* scheme_title(int scheme);
// The keyword of a scheme: "default1" ... "winter".
const char* scheme_word(int scheme);
// How strictly a name is taken for a scheme's.
enum class scheme_spelling {
    keyword, // the keyword itself, in any case: a command line's word
    any,     // the keyword or the title, in any case, blanks, "-", "_" and "#" aside
};
// The scheme a name stands for, or -1 ("Default #1", "DEFAULT1", "spring";
// the first only with scheme_spelling::any).
int scheme_of_name(std::string_view name, scheme_spelling spelling = scheme_spelling::any);

// The scheme a region record is byte for byte (bytes 6, 7, 30 and 31 aside,
// which no scheme sets), or -1: what a listing may call it.
int scheme_of_record(const uint8_t* record);
// The one scheme that every region set in `regions` (bit n - 1: region n) of
// a colour block is, or -1 when they are not all the same scheme.
int scheme_of_regions(const uint8_t* block, int regions);
