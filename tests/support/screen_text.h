// Reading the screen model in tests: the characters of a span of a row.
#pragma once

#include <string>

#include "console/console.h"

// `length` characters from column x of row y (1-based) of a model, or of the
// screen as it stands.
inline std::string text_at(const con::model& m, int x, int y, int length) {
    std::string s;
    for (int i = 0; i < length; ++i)
        s += static_cast<char>(m.cells[y - 1][x - 1 + i].ch);
    return s;
}
inline std::string text_at(int x, int y, int length) {
    return text_at(con::screen(), x, y, length);
}
