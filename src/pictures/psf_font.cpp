/*
 * Turns the bytes of a PSF1 or PSF2 font into glyph bitmaps and a sorted list of character and
 * glyph pairs. parse_psf() picks the format by its magic bytes. The format's parser checks the
 * header, take_glyphs() copies the bitmaps, and a table reader collects the pairs in file order.
 * Only after that are the pairs sorted and duplicates dropped, which glyph_of() needs for its
 * binary search. The helpers return a sentence on failure and nothing on success.
 */
#include "pictures/psf_font.h"

#include <algorithm>

namespace {

// Each byte goes through uint8_t first, because a signed char such as 0xB5 would otherwise be
// sign-extended and fill the upper bits. The caller must have checked that four bytes are there.
uint32_t le32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t le16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

// Glyphs larger than this are no text-mode font.
constexpr uint32_t largest_side = 64;

// One UTF-8 character at `at` in `b`, `at` moved past it; nothing for a
// malformed sequence (and `at` past its first byte).
std::optional<char32_t> utf8_at(std::string_view b, size_t& at) {
    // The caller guarantees that one byte is left; the bytes after it are checked in the loop
    // below.
    const auto lead = static_cast<uint8_t>(b[at++]);
    int more = lead < 0x80                   ? 0
               : lead >= 0xF0 && lead < 0xF8 ? 3
               : lead >= 0xE0                ? 2
               : lead >= 0xC0                ? 1
                                             : -1;
    if (more < 0) return std::nullopt;
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for one, two or three
    // more bytes. For C3 A9 this gives 3, and the loop then makes 3 << 6 | 0x29 = 0xE9.
    char32_t ch = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0; --more) {
        if (at >= b.size() || (static_cast<uint8_t>(b[at]) & 0xC0) != 0x80) return std::nullopt;
        ch = ch << 6 | (static_cast<uint8_t>(b[at++]) & 0x3F);
    }
    return ch;
}

// PSF2's table: per glyph, UTF-8 characters, then sequences each begun by
// 0xFE (which map several characters to one glyph and are not used here),
// ended by 0xFF.
std::optional<std::string> psf2_table(std::string_view table, psf_font& out) {
    size_t at = 0;
    for (int glyph = 0; glyph < out.glyph_count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            // Each glyph needs its own 0xFF, even one without characters, so running out of bytes
            // before the last glyph's end mark is an error.
            if (at >= table.size()) return "its Unicode table ends early";
            const auto byte = static_cast<uint8_t>(table[at]);
            if (byte == 0xFF) {
                ++at;
                break;
            }
            if (byte == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            // 0xFE and 0xFF never occur in UTF-8, so testing for them first cannot mistake part of
            // a character for a mark.
            const auto ch = utf8_at(table, at);
            if (!ch) return "its Unicode table holds a malformed character";
            // Characters of a sequence are still decoded, to find the end of the glyph's entry,
            // but are not recorded. The bytes 41 FF 42 FE 43 FF give 'A' to glyph 0 and only 'B'
            // to glyph 1.
            if (!in_sequence) out.unicode.emplace_back(*ch, glyph);
        }
    }
    return std::nullopt;
}

// PSF1's table: per glyph, 16-bit characters, 0xFFFE before sequences, 0xFFFF at the end.
std::optional<std::string> psf1_table(std::string_view table, psf_font& out) {
    size_t at = 0;
    for (int glyph = 0; glyph < out.glyph_count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            // Both bytes of a 16-bit value must be present, so an odd byte left at the end counts
            // as an early end.
            if (at + 2 > table.size()) return "its Unicode table ends early";
            const uint16_t ch = le16(table, at);
            at += 2;
            if (ch == 0xFFFF) break;
            if (ch == 0xFFFE) {
                in_sequence = true;
                continue;
            }
            if (!in_sequence) out.unicode.emplace_back(ch, glyph);
        }
    }
    return std::nullopt;
}

// Needs glyph_count, height and row_bytes to be set already, as they give the size to copy.
std::optional<std::string> take_glyphs(std::string_view bytes, size_t at, psf_font& out) {
    const size_t size = static_cast<size_t>(out.glyph_count) * static_cast<size_t>(out.height) *
                        static_cast<size_t>(out.row_bytes);
    // Comparing with what is left after `at`, and not adding `at` to the size, keeps the test free
    // of overflow.
    if (at > bytes.size() || bytes.size() - at < size) return "its glyphs end early";
    out.bitmaps.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return std::nullopt;
}

std::optional<std::string> parse_psf1(std::string_view bytes, psf_font& out) {
    if (bytes.size() < 4) return "it is too short for a font";
    const auto mode = static_cast<uint8_t>(bytes[2]);
    out.width = 8;
    out.height = static_cast<uint8_t>(bytes[3]);
    out.row_bytes = 1;
    // PSF1 glyphs are one byte wide, so only the count and height vary: 256 glyphs of height 16
    // take 4096 bytes, and a table would begin at offset 4100.
    out.glyph_count = mode & 1 ? 512 : 256;
    if (out.height == 0 || static_cast<uint32_t>(out.height) > largest_side)
        return "its glyph height is not that of a text font";
    if (auto wrong = take_glyphs(bytes, 4, out)) return wrong;
    if (mode & 6) return psf1_table(bytes.substr(4 + out.bitmaps.size()), out);
    return std::nullopt;
}

std::optional<std::string> parse_psf2(std::string_view bytes, psf_font& out) {
    if (bytes.size() < 32) return "it is too short for a font";
    const uint32_t header = le32(bytes, 8), flags = le32(bytes, 12), count = le32(bytes, 16),
                   glyph_bytes = le32(bytes, 20), height = le32(bytes, 24), width = le32(bytes, 28);
    // With sides of at most 64 and at most 65536 glyphs, the products below cannot overflow: the
    // largest bitmap is 65536 * 64 * 8 bytes.
    if (width == 0 || height == 0 || width > largest_side || height > largest_side)
        return "its glyph size is not that of a text font";
    if (count == 0 || count > 65536) return "its glyph count is out of range";
    const uint32_t row_bytes = (width + 7) / 8;
    // A row is padded to whole bytes: a glyph 9 wide and 16 high has 2 bytes in a row and must
    // declare 32.
    if (glyph_bytes != row_bytes * height) return "its glyph size and dimensions disagree";
    // A header longer than 32 bytes is accepted, and the glyphs are then read from where it says
    // it ends.
    if (header < 32) return "its header is too short";
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.row_bytes = static_cast<int>(row_bytes);
    out.glyph_count = static_cast<int>(count);
    if (auto wrong = take_glyphs(bytes, header, out)) return wrong;
    // take_glyphs() has shown that the header and bitmaps lie within the bytes, so substr() cannot
    // throw here.
    if (flags & 1) return psf2_table(bytes.substr(header + out.bitmaps.size()), out);
    return std::nullopt;
}

} // namespace

int psf_font::glyph_of(char32_t ch) const {
    if (unicode.empty()) return ch < static_cast<char32_t>(glyph_count) ? static_cast<int>(ch) : -1;
    // Glyph numbers start at 0, so the pair (ch, -1) sorts just before the entry for `ch`, and the
    // search lands on that entry if there is one.
    const auto found = std::lower_bound(unicode.begin(), unicode.end(), std::make_pair(ch, -1));
    return found != unicode.end() && found->first == ch ? found->second : -1;
}

std::optional<std::string> parse_psf(std::string_view bytes, psf_font& out) {
    out = psf_font{};
    std::optional<std::string> wrong;
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\x36\x04")
        wrong = parse_psf1(bytes, out);
    else if (bytes.size() >= 4 && bytes.substr(0, 4) == "\x72\xb5\x4a\x86")
        wrong = parse_psf2(bytes, out);
    else
        wrong = "it is not a PSF font";
    if (wrong) {
        // Drops what a parser had filled in before it failed, so the caller gets an empty font and
        // not half of one.
        out = psf_font{};
        return wrong;
    }
    // The first glyph listed for a character draws it.
    std::stable_sort(out.unicode.begin(), out.unicode.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // std::unique keeps the first of equal neighbours, which is the first in file order only
    // because the sort above is stable.
    out.unicode.erase(std::unique(out.unicode.begin(), out.unicode.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      out.unicode.end());
    return std::nullopt;
}
