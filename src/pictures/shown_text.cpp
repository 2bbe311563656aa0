/*
 * Copies text byte by byte and replaces control bytes, so a newline becomes \x0A, while bytes from
 * 0x80 up pass unchanged and keep UTF-8 whole.
 */
#include "pictures/shown_text.h"

#include <cstdio>

std::string shown_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
    }
    return out;
}
