// Code page 437, the character set of the DOS text screen, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace con {

// Unicode code point of a CP437 byte (control codes 1-31 as their glyphs).
char32_t cp437_to_unicode(uint8_t ch);
// The same as UTF-8 text.
std::string cp437_to_utf8(uint8_t ch);
// The UTF-8 bytes of a code point of the Basic Multilingual Plane (every
// glyph of the code page is one).
std::string utf8_of(char32_t code);
// An ASCII stand-in for terminals without UTF-8.
char cp437_to_ascii(uint8_t ch);

} // namespace con
