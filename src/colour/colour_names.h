// The sixteen colours of the text screen by name, as scheme files and the
// colour listing spell them, and attribute bytes told in those names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "black", "blue", ... "lightgray", ... "white": colour 0-15.
const char* colour_name(int colour);
// The colour a name stands for, or -1. Case, blanks, "-" and "_" do not
// count, and "grey" is "gray": "Light Grey", "light-gray" and "LIGHTGRAY" are 7.
int colour_of_name(std::string_view name);
// "yellow on blue"; a background of 8-15 (the blink bit) is told as the
// colour the editor shows for it and ", blinking".
std::string attribute_words(uint8_t attribute);

// A colour field's value as a scheme file writes it: the attribute byte in hex
// ("1E", "0x1E") or "FOREGROUND on BACKGROUND" with the names above (a
// background of the first eight). The byte, or what is wrong with the text.
struct attribute_value {
    int byte = -1;
    std::string problem;
};
attribute_value parse_attribute(std::string_view text);
