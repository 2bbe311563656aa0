// Text that comes from outside the program (file and directory names, what a
// scheme file holds) as it is put into a line for the terminal: nothing in it
// can move the cursor, change colours, set the window title, write the
// clipboard or break the line. The terminal is where it ends, so it lives
// with the terminal's code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace con {

// Length of the well-formed UTF-8 sequence at text[at] (its shortest form, a
// code point that is not a surrogate, at most U+10FFFF), or 0 when the bytes
// there are not one.
std::size_t utf8_length(std::string_view text, std::size_t at);
// The code point of the sequence of `length` bytes at text[at], which
// utf8_length measured.
char32_t utf8_code(std::string_view text, std::size_t at, std::size_t length);
// C0 (below U+0020), DEL (U+007F) and C1 (U+0080 to U+009F): the code
// points a terminal acts on instead of showing.
constexpr bool control_code(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// `text` in one visible form: printable ASCII and well-formed UTF-8 of
// characters that are not controls as they are; ESC as \e; every other C0
// byte (tab and line ends too, so that one line stays one), DEL and each byte
// that is not part of well-formed UTF-8 as \xNN; a C1 control written in
// UTF-8 as \xNN of its code point (U+009B is \x9b); a backslash as \\, so
// that every form reads back one way.
std::string shown_text(std::string_view text);

} // namespace con
