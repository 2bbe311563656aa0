// Terminal key input as DOS key bytes: a character key gives its byte, an
// extended key gives 0 and then its PC scan code. Pure: the terminal reader
// hands in the bytes it has and gets back what the first key stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/alt_keys.h"
#include "console/input_event.h"

namespace con {

// PC scan codes of the extended keys.
namespace scan {
constexpr uint8_t shift_tab = 15;
constexpr uint8_t f1 = 59;      // F1 .. F10 are 59 .. 68
constexpr uint8_t alt_f1 = 104; // Alt-F1 .. Alt-F10 are 104 .. 113
// F1 .. F10 by number (1 - 10).
constexpr uint8_t f(int n) {
    return static_cast<uint8_t>(f1 + n - 1);
}
constexpr uint8_t f10 = f(10);
constexpr uint8_t f11 = 133, f12 = 134, alt_f11 = 139, alt_f12 = 140;
constexpr uint8_t home = 71, up = 72, page_up = 73, left = 75, right = 77;
constexpr uint8_t end = 79, down = 80, page_down = 81, insert = 82, del = 83;
} // namespace scan

// A key string of the current terminal (from its terminfo entry) and the
// scan code it stands for.
struct key_string {
    std::string bytes;
    uint8_t scan;
};

struct key_options {
    bool utf8 = true;                  // input is UTF-8; otherwise the top bit is Meta
    std::span<const key_string> extra; // looked at before the built-in sequences
    // The input goes on with a sequence that was too long to hold (the
    // `in_long_sequence` of the key before): its bytes up to its final byte
    // are passed over.
    bool in_long_sequence = false;
    // The terminal's mouse reports are on: both of xterm's forms are read as
    // reports, so that their bytes never act as keys.
    bool mouse_reports = false;
};

struct decoded_key {
    size_t used = 0;          // input bytes taken; 0 when more bytes are needed
    std::vector<uint8_t> dos; // empty for a key that has no DOS byte
    // The bytes taken began (or went on with) a control sequence longer than
    // any key; what follows up to its final byte belongs to it. The caller
    // hands this back in key_options.
    bool in_long_sequence = false;
    bool mouse = false; // the bytes used are one mouse report, not a key
    // What the report stands for, at a 1-based terminal column and row:
    // nothing for a release, motion, or a button other than the first.
    std::optional<mouse_event> mouse_action;
};

// Decodes the first key of input (not empty). With more_may_follow, input that
// may be the start of a longer sequence (a lone Esc, half an escape sequence,
// half a UTF-8 character) gives used 0: wait a little for more and ask again.
// Without it the input is taken as it stands: a lone Esc is Esc, a cut-off
// sequence is dropped. Any input takes constant stack, and asks for more only
// while what it holds is shorter than the longest key. A mouse report is
// decoded into the mouse event it stands for.
decoded_key decode_key(std::string_view input, bool more_may_follow, const key_options& options);

// Scan code of Alt with a key of the DOS keyboard's main block: letters,
// digits, punctuation (either shift state), Backspace, Tab and Enter; 0 for
// other keys.
uint8_t alt_scan(uint8_t ch);

// The main block of the DOS keyboard as Alt sees it (alt_table).
std::span<const alt_key> alt_keys();

// The terminfo capabilities of the keys the program knows, with their scan codes.
struct terminfo_key {
    const char* capability;
    uint8_t scan;
};
std::span<const terminfo_key> terminfo_keys();

} // namespace con
