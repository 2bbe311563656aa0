/*
 * Translates between attribute bytes and words in both directions. Parsing splits the text into
 * words and takes the named form when one of them is "on", otherwise a single word is tried as
 * hex. Both forms answer with an attribute_value, whose byte stays -1 unless the text was
 * understood. Names are compared in a folded form, so spelling variants meet in one table.
 */
#include "colour/colour_names.h"
#include "colour/words.h"
#include "console/shown_text.h"

#include <vector>

namespace {

// Indexed by colour number and spelled as folded() leaves a name; an entry with a capital or a
// blank would never be matched.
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
    // Runs after the separators are gone, so "gr-ey" counts too. The replacement has the same
    // length and no longer matches, so the search moves on.
    for (size_t at = out.find("grey"); at != std::string::npos; at = out.find("grey", at))
        out.replace(at, 4, "gray");
    return out;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The file's own text in a problem, as the terminal may show it.
std::string quoted(std::string_view text) {
    return "'" + con::shown_text(text) + "'";
}

// A byte in hex: "1E", "1e", "0x1E".
attribute_value hex_value(std::string_view text) {
    // Text that is not hex comes back with neither byte nor problem, which leaves the wording to
    // parse_attribute; only a value out of range gets its problem here.
    attribute_value out;
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.empty()) return out;
    unsigned value = 0;
    for (char c : digits) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return out;
        // Stops growing past 0xFF, so a long run of digits cannot overflow, while the characters
        // after it are still checked: "100G" is not hex rather than out of range.
        if (value <= 0xFF) value = value * 16 + static_cast<unsigned>(digit);
    }
    if (value > 0xFF)
        out.problem = "byte " + std::string(text) + " is out of range (00 to FF)";
    else
        out.byte = static_cast<int>(value);
    return out;
}

// The words of a value, split at blanks.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && blank(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !blank(text[end]))
            ++end;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// "FOREGROUND on BACKGROUND", the names made of one or more words.
attribute_value named_value(std::string_view text, size_t on_word,
                            const std::vector<std::string_view>& words) {
    attribute_value out;
    // Spans from the first word to the last in the original text, which works because the words
    // are slices of it. In "light blue on black" the words 0 and 1 give "light blue".
    auto joined = [&](size_t first, size_t end) {
        if (first >= end) return std::string_view{};
        const char* from = words[first].data();
        const char* to = words[end - 1].data() + words[end - 1].size();
        return std::string_view(from, static_cast<size_t>(to - from));
    };
    const std::string_view fore_name = joined(0, on_word),
                           back_name = joined(on_word + 1, words.size());
    if (fore_name.empty() || back_name.empty()) {
        out.problem = quoted(text) + " is not 'FOREGROUND on BACKGROUND'";
        return out;
    }
    const int fore = colour_of_name(fore_name), back = colour_of_name(back_name);
    if (fore < 0) {
        out.problem = "unknown colour name " + quoted(fore_name);
    } else if (back < 0) {
        out.problem = "unknown colour name " + quoted(back_name);
    } else if (back > 7) {
        out.problem = quoted(back_name) +
                      " is not a background (black to lightgray; a blinking one is written in hex)";
    } else {
        // "yellow on blue" is 1 * 16 + 14 = 30, or 0x1E.
        out.byte = back * 16 + fore;
    }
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
    // 0x9E gives foreground 14 and background 9 & 7 = 1: "yellow on blue, blinking".
    // parse_attribute does not read the blinking form back.
    std::string words = std::string(names[attribute & 15]) + " on " + names[(attribute >> 4) & 7];
    if (attribute & 0x80) words += ", blinking";
    return words;
}

attribute_value parse_attribute(std::string_view text) {
    const std::vector<std::string_view> words = words_of(text);
    for (size_t i = 0; i < words.size(); ++i)
        if (same_ignoring_case(words[i], "on")) return named_value(text, i, words);
    attribute_value out;
    if (words.size() == 1) out = hex_value(text);
    // Reached with no problem set by empty text, by several words without "on" and by a word that
    // is not hex; a range problem is kept.
    if (out.byte < 0 && out.problem.empty())
        out.problem =
            quoted(text) + " is neither a byte in hex (1E) nor 'FOREGROUND on BACKGROUND'";
    return out;
}
