/*
 * Walks the text from left to right, copying a printable ASCII byte or a whole accepted UTF-8
 * character; when neither fits, one byte is written as hex and decoding starts afresh at the next.
 */
#include "console/outside_text.h"

#include <cstdint>
#include <cstdio>

namespace con {
namespace {

// The length of the well-formed UTF-8 character at the start of `s` that is
// not a C1 control, or 0.
size_t printable_utf8_length(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    // `least` is the smallest code that needs this length, so overlong forms fail below: E0 80 AF
    // decodes to 0x2F, under 0x800.
    uint32_t code = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The 0xA0 bound drops the C1 controls: C2 9B decodes to 0x9B, so the caller writes \xC2\x9B.
    if (code < least || code > 0x10FFFF || surrogate || code < 0xA0) return 0;
    return length;
}

} // namespace

std::string escape_control_bytes(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
            ++i;
            continue;
        }
        if (const size_t length = c >= 0x80 ? printable_utf8_length(text.substr(i)) : 0) {
            shown.append(text.substr(i, length));
            i += length;
            continue;
        }
        // Four characters and the terminating null.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += hex;
        ++i;
    }
    return shown;
}

} // namespace con
