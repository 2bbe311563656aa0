// Comparing the words people type (keys, names, keywords): ASCII letters
// without regard to case, everything else as it is.
#pragma once

#include <string>
#include <string_view>

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The word with its ASCII letters in lower case.
inline std::string ascii_lowered(std::string_view word) {
    std::string text(word);
    for (char& c : text)
        c = ascii_lower(c);
    return text;
}
