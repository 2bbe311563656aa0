#include "colour/colour_names.h"

namespace {

const char* const names[16] = {"black",    "blue",         "green",      "cyan",
                               "red",      "magenta",      "brown",      "lightgray",
                               "darkgray", "lightblue",    "lightgreen", "lightcyan",
                               "lightred", "lightmagenta", "yellow",     "white"};

// Lower case without blanks, "-" and "_", and "grey" as "gray".
std::string folded(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '-' || c == '_') continue;
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (size_t at = out.find("grey"); at != std::string::npos; at = out.find("grey", at))
        out.replace(at, 4, "gray");
    return out;
}

} // namespace

const char* colour_name(int colour) {
    return names[colour & 15];
}

int colour_of_name(std::string_view name) {
    const std::string key = folded(name);
    for (int colour = 0; colour < 16; ++colour)
        if (key == names[colour]) return colour;
    return -1;
}

std::string attribute_words(uint8_t attribute) {
    std::string words = std::string(names[attribute & 15]) + " on " + names[(attribute >> 4) & 7];
    if (attribute & 0x80) words += ", blinking";
    return words;
}
