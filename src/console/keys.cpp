// Decoding of terminal key input into DOS key bytes. Terminals send plain
// bytes for character keys and escape sequences for the others: CSI forms
// (ESC [ params final) with an optional modifier parameter, SS3 forms (ESC O
// final), the Linux console's ESC [ [ A..E, rxvt's $ ^ @ finals, and Alt as an
// ESC prefix or the top bit. Everything here is tables and small parsers.
#include "console/keys.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"
#include "console/mouse_report.h"

namespace con {
namespace {

constexpr uint8_t esc = 27;

struct code_scan {
    int code;
    uint8_t scan;
};

// ESC [ code ~ (and rxvt's ESC [ code $ ^ @).
constexpr code_scan tilde_keys[] = {
    {1, scan::home},    {2, scan::insert},    {3, scan::del},   {4, scan::end},
    {5, scan::page_up}, {6, scan::page_down}, {7, scan::home},  {8, scan::end},
    {11, scan::f(1)},   {12, scan::f(2)},     {13, scan::f(3)}, {14, scan::f(4)},
    {15, scan::f(5)},   {17, scan::f(6)},     {18, scan::f(7)}, {19, scan::f(8)},
    {20, scan::f(9)},   {21, scan::f(10)},    {23, scan::f11},  {24, scan::f12},
};

// ESC [ final and ESC O final (cursor keys, Home/End, F1-F4; rxvt's shifted
// and controlled arrows in lower case).
constexpr code_scan letter_keys[] = {
    {'A', scan::up},   {'B', scan::down},  {'C', scan::right},     {'D', scan::left},
    {'H', scan::home}, {'F', scan::end},   {'P', scan::f(1)},      {'Q', scan::f(2)},
    {'R', scan::f(3)}, {'S', scan::f(4)},  {'Z', scan::shift_tab}, {'a', scan::up},
    {'b', scan::down}, {'c', scan::right}, {'d', scan::left},
};

// The Linux console's F1-F5: ESC [ [ A .. E.
constexpr code_scan linux_fkeys[] = {
    {'A', scan::f(1)}, {'B', scan::f(2)}, {'C', scan::f(3)}, {'D', scan::f(4)}, {'E', scan::f(5)}};

constexpr terminfo_key terminfo_table[] = {
    {"kf1", scan::f(1)},    {"kf2", scan::f(2)},       {"kf3", scan::f(3)},
    {"kf4", scan::f(4)},    {"kf5", scan::f(5)},       {"kf6", scan::f(6)},
    {"kf7", scan::f(7)},    {"kf8", scan::f(8)},       {"kf9", scan::f(9)},
    {"kf10", scan::f(10)},  {"kf11", scan::f11},       {"kf12", scan::f12},
    {"khome", scan::home},  {"kend", scan::end},       {"kcuu1", scan::up},
    {"kcud1", scan::down},  {"kcub1", scan::left},     {"kcuf1", scan::right},
    {"kpp", scan::page_up}, {"knp", scan::page_down},  {"kich1", scan::insert},
    {"kdch1", scan::del},   {"kcbt", scan::shift_tab},
};

template <size_t n> uint8_t find_scan(const code_scan (&table)[n], int code) {
    for (const auto& entry : table)
        if (entry.code == code) return entry.scan;
    return 0;
}

decoded_key taken(size_t used, std::vector<uint8_t> dos = {}) {
    decoded_key k;
    k.used = used;
    k.dos = std::move(dos);
    return k;
}
decoded_key need_more() {
    return {};
}
decoded_key extended(size_t used, uint8_t scan_code) {
    return scan_code ? taken(used, {0, scan_code}) : taken(used);
}

// The scan code of a key with Alt held: function keys have their own codes,
// the other extended keys stay as they are.
uint8_t with_alt(uint8_t scan_code) {
    if (scan_code >= scan::f1 && scan_code <= scan::f10)
        return static_cast<uint8_t>(scan_code - scan::f1 + scan::alt_f1);
    if (scan_code == scan::f11) return scan::alt_f11;
    if (scan_code == scan::f12) return scan::alt_f12;
    return scan_code;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
bool alt_in(int modifier) {
    return modifier > 1 && ((modifier - 1) & (2 | 8));
}
bool ctrl_in(int modifier) {
    return modifier > 1 && ((modifier - 1) & 4);
}

// CP437 byte of a Unicode character typed on the keyboard, 0 when there is none.
uint8_t cp437_of(char32_t u) {
    if (u >= 32 && u < 127) return static_cast<uint8_t>(u);
    for (int b = 128; b < 256; ++b)
        if (cp437_to_unicode(static_cast<uint8_t>(b)) == u) return static_cast<uint8_t>(b);
    return 0;
}

// A character key reported with modifiers (CSI code ; mods u, or xterm's
// modifyOtherKeys CSI 27 ; mods ; code ~).
decoded_key modified_char(size_t used, int code, int modifier) {
    if (code == 13 && ctrl_in(modifier)) return taken(used, {10}); // Ctrl-Enter
    if (alt_in(modifier) && code < 128) {
        if (uint8_t s = alt_scan(static_cast<uint8_t>(code))) return extended(used, s);
        return taken(used);
    }
    if (ctrl_in(modifier) && ((code >= 'a' && code <= 'z') || (code >= '@' && code <= '_')))
        return taken(used, {static_cast<uint8_t>(code & 0x1F)});
    if (code == 127) return taken(used, {8});
    if (code >= 0 && code < 128) return taken(used, {static_cast<uint8_t>(code)});
    if (uint8_t b = cp437_of(static_cast<char32_t>(code))) return taken(used, {b});
    return taken(used);
}

// Numeric parameters of a CSI or SS3 sequence; a missing one is 0 and a
// sub-parameter (after ':') is ignored.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> out(1, 0);
    bool in_sub = false;
    for (char c : text) {
        if (c == ';') {
            out.push_back(0);
            in_sub = false;
        } else if (c == ':') {
            in_sub = true;
        } else if (c >= '0' && c <= '9' && !in_sub) {
            out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
        }
    }
    return out;
}

int param(const std::vector<int>& p, size_t i, int fallback) {
    return i < p.size() && p[i] != 0 ? p[i] : fallback;
}

// ESC [ ...: in ECMA-48 form, parameter bytes 0x30-0x3F, intermediate bytes
// 0x20-0x2F, a final byte 0x40-0x7E; rxvt's '$' ends a key sequence too.
// ESC [ with nothing that can continue it is Alt-[.
constexpr size_t longest_sequence = 32; // bytes of a sequence held at most

bool sequence_byte(uint8_t c) {
    return c >= 0x20 && c <= 0x3F;
}
bool final_byte(uint8_t c) {
    return c >= 0x40 && c <= 0x7E;
}

decoded_key decode_csi(std::string_view in, bool more) {
    if (in.size() < 3) return more ? need_more() : extended(2, alt_scan('['));
    if (in[2] == '[') { // Linux console function keys: ESC [ [ A .. E
        if (in.size() < 4) return more ? need_more() : taken(in.size());
        if (!final_byte(static_cast<uint8_t>(in[3]))) return taken(3);
        return extended(4, find_scan(linux_fkeys, in[3]));
    }
    size_t i = 2;
    while (i < in.size() && i < longest_sequence) {
        auto c = static_cast<uint8_t>(in[i]);
        if (final_byte(c)) break;
        if (c == '$' && i > 2) break;
        if (!sequence_byte(c)) // not a sequence after all
            return i == 2 ? extended(2, alt_scan('[')) : taken(i);
        ++i;
    }
    if (i >= longest_sequence) { // longer than any key: passed over up to its end
        decoded_key k = taken(i);
        k.in_long_sequence = true;
        return k;
    }
    if (i >= in.size()) return more ? need_more() : taken(in.size());

    const size_t used = i + 1;
    const char final = in[i];
    std::string_view body = in.substr(2, i - 2);
    if (!body.empty() && (body[0] == '<' || body[0] == '=' || body[0] == '>' || body[0] == '?'))
        return taken(used); // private reports (mouse, status): not keys
    std::vector<int> p = parameters(body);

    switch (final) {
    case '~':
    case '$':
    case '^':
    case '@': {
        int code = param(p, 0, 0);
        int modifier = param(p, 1, 1);
        if (code == 27) return modified_char(used, param(p, 2, 0), modifier);
        uint8_t s = find_scan(tilde_keys, code);
        return extended(used, alt_in(modifier) ? with_alt(s) : s);
    }
    case 'u':
        return modified_char(used, param(p, 0, 0), param(p, 1, 1));
    default: {
        uint8_t s = find_scan(letter_keys, final);
        return extended(used, alt_in(param(p, 1, 1)) ? with_alt(s) : s);
    }
    }
}

// ESC O final, perhaps with a modifier (ESC O 3 P, ESC O 1;3 P); ESC O with
// nothing that continues it is Alt-O.
decoded_key decode_ss3(std::string_view in, bool more) {
    size_t i = 2;
    while (i < in.size() && i < 8 && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';'))
        ++i;
    // The byte after the parameters decides, also after the most parameters
    // held: wait for it while it may come.
    if (i >= in.size()) return more ? need_more() : extended(2, alt_scan('O'));
    auto c = static_cast<uint8_t>(in[i]);
    if (c < 0x40 || c > 0x7E) return extended(2, alt_scan('O'));
    const size_t used = i + 1;
    std::vector<int> p = parameters(in.substr(2, i - 2));
    int modifier = p.size() > 1 ? param(p, 1, 1) : param(p, 0, 1);
    if (c == 'M') return taken(used, {13}); // keypad Enter
    if (c >= 'j' && c <= 'y')
        return taken(used, {static_cast<uint8_t>(c - 0x40)}); // keypad * + , - . / 0-9
    uint8_t s = find_scan(letter_keys, c);
    return extended(used, alt_in(modifier) ? with_alt(s) : s);
}

// A UTF-8 character as its CP437 byte; unknown characters and broken
// encodings are dropped.
decoded_key decode_utf8(std::string_view in, bool more) {
    auto lead = static_cast<uint8_t>(in[0]);
    size_t length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1) return taken(1); // a continuation byte or no lead at all
    char32_t u = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i >= in.size()) return more ? need_more() : taken(in.size());
        auto c = static_cast<uint8_t>(in[i]);
        if ((c & 0xC0) != 0x80) return taken(i);
        u = (u << 6) | (c & 0x3F);
    }
    if (uint8_t b = cp437_of(u)) return taken(length, {b});
    return taken(length);
}

// Longest extra (terminfo) string that starts the input; used 0 and partial
// set when the input could still grow into one.
decoded_key match_extra(std::string_view in, bool more, std::span<const key_string> extra,
                        bool& partial) {
    decoded_key best;
    size_t best_length = 0;
    partial = false;
    for (const auto& k : extra) {
        if (k.bytes.size() < 2 || static_cast<uint8_t>(k.bytes[0]) != esc) continue;
        if (in.size() >= k.bytes.size()) {
            if (in.substr(0, k.bytes.size()) == k.bytes && k.bytes.size() > best_length) {
                best_length = k.bytes.size();
                best = extended(best_length, k.scan);
            }
        } else if (more && k.bytes.compare(0, in.size(), in) == 0) {
            partial = true;
        }
    }
    return best;
}

// The rest of a sequence that was too long to hold: its parameter and
// intermediate bytes and its final byte. A byte that cannot belong to it ends
// it without being taken.
decoded_key pass_long_sequence(std::string_view in) {
    size_t i = 0;
    while (i < in.size() && sequence_byte(static_cast<uint8_t>(in[i])))
        ++i;
    if (i < in.size() && final_byte(static_cast<uint8_t>(in[i]))) return taken(i + 1);
    decoded_key k = taken(i);
    k.in_long_sequence = i == in.size();
    return k;
}

// A mouse report: xterm's SGR form, ESC [ < and parameters up to a final
// 'M' or 'm', or the older form, ESC [ M and three bytes (button, column,
// row). Used 0 when it may still grow; anything else after ESC [ < is a
// control sequence like any other.
bool starts_mouse_report(std::string_view in) {
    return in.size() >= 3 && in[1] == '[' && (in[2] == '<' || in[2] == 'M');
}

decoded_key mouse_report(std::string_view in, bool more) {
    size_t i = 3;
    std::optional<mouse_event> event;
    if (in[2] == '<') {
        while (i < in.size() && i < longest_sequence &&
               ((in[i] >= '0' && in[i] <= '9') || in[i] == ';'))
            ++i;
        if (i >= in.size() || (in[i] != 'M' && in[i] != 'm')) return decode_csi(in, more);
        event = sgr_mouse_event(in.substr(3, i - 3), in[i]);
        ++i;
    } else {
        i += 3;
        if (i > in.size()) return more ? need_more() : taken(in.size());
        auto byte = [&](size_t at) { return static_cast<uint8_t>(in[at]); };
        event = x10_mouse_event(byte(3), byte(4), byte(5));
    }
    decoded_key k = taken(i);
    k.mouse = true;
    k.mouse_action = event;
    return k;
}

// `nested` is set for the bytes after an ESC prefix: an Esc there stands
// alone, so that a run of Esc bytes decodes one Esc at a time, never deeper
// than one prefix.
decoded_key decode_escape(std::string_view in, bool more, const key_options& options, bool nested) {
    bool partial = false;
    decoded_key known = match_extra(in, more, options.extra, partial);
    if (partial) return need_more();
    if (known.used) return known;
    if (options.mouse_reports && starts_mouse_report(in)) return mouse_report(in, more);

    if (in.size() == 1) return more ? need_more() : taken(1, {esc});
    auto next = static_cast<uint8_t>(in[1]);
    if (next == '[') return decode_csi(in, more);
    if (next == 'O') return decode_ss3(in, more);
    if (next == esc) {
        if (nested) return taken(1, {esc});
        // ESC ESC sequence: Alt with an extended key (rxvt); otherwise the
        // first Esc stands alone.
        decoded_key rest = decode_escape(in.substr(1), more, options, true);
        if (rest.used == 0) return need_more();
        if (rest.dos.size() == 2 && rest.dos[0] == 0 && !rest.in_long_sequence)
            return extended(rest.used + 1, with_alt(rest.dos[1]));
        return taken(1, {esc});
    }
    if (uint8_t s = alt_scan(next)) return extended(2, s);
    if (next >= 0x80) return taken(1); // Alt with a non-ASCII character: the character alone
    return taken(2);                   // Alt with a key that has no DOS byte
}

} // namespace

uint8_t alt_scan(uint8_t ch) {
    return alt_scan_of(ch);
}

std::span<const alt_key> alt_keys() {
    return alt_table;
}

decoded_key decode_key(std::string_view in, bool more, const key_options& options) {
    if (in.empty()) return need_more();
    if (options.in_long_sequence) {
        decoded_key rest = pass_long_sequence(in);
        if (rest.used) return rest;
    }
    auto first = static_cast<uint8_t>(in[0]);
    if (first == esc) return decode_escape(in, more, options, false);
    if (first == 127) return taken(1, {8}); // Backspace
    if (first < 0x80) return taken(1, {first});
    if (options.utf8) return decode_utf8(in, more);
    // Meta: the top bit stands for Alt.
    return extended(1, alt_scan(first & 0x7F));
}

std::span<const terminfo_key> terminfo_keys() {
    return terminfo_table;
}

} // namespace con
