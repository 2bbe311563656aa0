// The main block of the DOS keyboard as Alt sees it: the one table of the
// scan codes of Alt with a letter, digit or punctuation key, from which the
// decoder reads terminal Alt keys and the key loops name the ones they test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace con {

// A key of the main block: the characters it types unshifted and shifted, and
// the scan code of Alt with it.
struct alt_key {
    char plain, shifted; // shifted is 0 for Backspace, Tab and Enter
    uint8_t scan;
};

namespace alt_layout {

// The keys row by row: what each key types unshifted and shifted (for
// Backspace, the other byte terminals send for it), and the scan code of Alt
// with the first key of the row; the codes run on along a row.
struct row {
    const char* plain;
    const char* shifted;
    uint8_t first;
};
inline constexpr row rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 120},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
    {"\b", "\x7f", 14}, // Backspace
    {"\r", "", 28},     // Enter
    {"\t", "", 165},    // Tab
};

constexpr size_t key_count() {
    size_t n = 0;
    for (const row& r : rows)
        n += std::string_view(r.plain).size();
    return n;
}

} // namespace alt_layout

inline constexpr std::array<alt_key, alt_layout::key_count()> alt_table = [] {
    std::array<alt_key, alt_layout::key_count()> keys{};
    size_t n = 0;
    for (const alt_layout::row& r : alt_layout::rows) {
        std::string_view plain(r.plain), shifted(r.shifted);
        for (size_t i = 0; i < plain.size(); ++i)
            keys[n++] = {plain[i], i < shifted.size() ? shifted[i] : '\0',
                         static_cast<uint8_t>(r.first + i)};
    }
    return keys;
}();

// Scan code of Alt with the key that types ch in either shift state; 0 for a
// character on no key of the main block.
constexpr uint8_t alt_scan_of(uint8_t ch) {
    if (ch == 0) return 0;
    for (const alt_key& k : alt_table)
        if (static_cast<uint8_t>(k.plain) == ch || static_cast<uint8_t>(k.shifted) == ch)
            return k.scan;
    return 0;
}

namespace alt_layout {
// Every key has a scan code of its own and every character is on one key:
// a slip in a row would otherwise give two keys one code.
constexpr bool keys_are_distinct() {
    for (size_t a = 0; a < alt_table.size(); ++a)
        for (size_t b = a + 1; b < alt_table.size(); ++b) {
            const alt_key &x = alt_table[a], &y = alt_table[b];
            if (x.scan == y.scan || x.plain == y.plain || x.plain == y.shifted ||
                (x.shifted != 0 && (x.shifted == y.plain || x.shifted == y.shifted)))
                return false;
        }
    return true;
}
static_assert(keys_are_distinct());
} // namespace alt_layout

} // namespace con
