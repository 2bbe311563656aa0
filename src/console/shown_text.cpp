/*
 * Turns text into a visible form by measuring each character with a strict UTF-8 check, decoding
 * it, and then choosing between an escape and a plain copy. Length 0 marks a byte that starts no
 * well-formed character.
 */
#include "console/shown_text.h"

namespace con {

namespace {

// Writes only the low eight bits, high digit first: 0x9B gives \x9b.
void append_hex(std::string& out, unsigned value) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[value >> 4 & 15];
    out += digits[value & 15];
}

} // namespace

// `at` must lie inside the text, since the lead byte is read before any bounds check.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : (lead & 0xF0) == 0xE0        ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    // Together with the lead, the second byte settles the range: E0 80 would start a code below
    // 0x800, ED A0 is U+D800.
    const auto second = static_cast<unsigned char>(length > 1 ? text[at + 1] : 0);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second >= 0xA0) return 0; // a surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second >= 0x90) return 0; // beyond U+10FFFF
    return length;
}

// Checks nothing itself, so `length` must be a nonzero result of utf8_length for the same
// position.
char32_t utf8_code(std::string_view text, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1) return lead;
    // The shift leaves the lead's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
    char32_t code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = code << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    return code;
}

std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        if (length == 0) { // a byte of no well-formed character
            append_hex(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t code = utf8_code(text, at, length);
        // Esc is tested first to get its short form, and a backslash is doubled so that it can't
        // be mistaken for the start of an escape.
        if (code == 0x1B)
            out += "\\e";
        else if (code == '\\')
            out += "\\\\";
        else if (control_code(code))
            append_hex(out, static_cast<unsigned>(code));
        else
            out.append(text, at, length);
        at += length;
    }
    return out;
}

} // namespace con
