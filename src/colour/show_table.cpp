/*
 * Formats one region's record as a text table and draws the colour samples in it. show_table
 * writes a heading, then one row per entry of field_keys, passing each attribute byte to swatch
 * for its sample, and ends with a legend for the marks. The simulated vision changes the contrast
 * figures and marks, while the swatches keep the attribute's own colours.
 */
#include "colour/show_table.h"

#include <algorithm>
#include <cstdio>

#include "colour/colour_names.h"
#include "colour/contrast.h"
#include "colour/field_keys.h"
#include "console/palette.h"

namespace {

constexpr const char* swatch_text = " Sample ";

// An SGR parameter for the foreground (`base` 30) or background (40) colour n.
std::string colour_parameter(int n, int base, int colours) {
    // With 256 colours, foreground 12 gives "38;5;12". With 16, colours 0 to 7 count from the base
    // and 8 to 15 from 60 above it: foreground 12 is 30 + 60 + 4 = 94, background 12 is 104.
    if (colours >= 256) return std::to_string(base + 8) + ";5;" + std::to_string(n);
    return std::to_string(n < 8 ? base + n : base + 60 + n - 8);
}

// The colours column is as wide as the longest name of an attribute byte
// ("lightmagenta on lightgray, blinking"), so that the hex stays in its column.
int colours_width() {
    std::size_t widest = 0;
    for (int byte = 0; byte < 256; ++byte)
        widest = std::max(widest, attribute_words(static_cast<uint8_t>(byte)).size());
    return static_cast<int>(widest);
}

} // namespace

std::string swatch(uint8_t attribute, const char* text, int colours) {
    if (colours == plain_swatches) return text;
    const int terminal = colours >= 256 ? 256 : 16;
    // Bits 0-3 are the foreground, 4-6 the background and bit 7 blinks: 9E is foreground 14 on
    // background 1, blinking.
    const con::terminal_colour shown =
        con::terminal_colours(attribute & 15, (attribute >> 4) & 7, terminal);
    // The leading 0 clears earlier attributes, and the closing reset keeps these colours out of
    // the text that follows.
    std::string sgr = "\x1b[0;" + colour_parameter(shown.fg, 30, terminal) + ";" +
                      colour_parameter(shown.bg, 40, terminal);
    if (attribute & 0x80) sgr += ";5";
    return sgr + "m" + text + "\x1b[0m";
}

std::string show_table(const uint8_t* record, int region, int colours, vision seen) {
    std::string text = std::string(region_label(region)) + " colours of VUDIDU.EXE";
    if (seen != vision::normal)
        text += std::string(", as seen with ") + vision_word(seen) + " (simulated)";
    text += "\n\n";
    const int colours_column = colours_width();
    char line[256];
    std::snprintf(line, sizeof line, "%-34s %-17s %-*s Hex  Swatch  Contrast\n", "Field", "Key",
                  colours_column, "Colours");
    text += line;
    for (const field_key& field : field_keys) {
        const uint8_t byte = record[field.record_byte];
        const double ratio = seen_attribute_contrast(byte, seen);
        // True when the simulated vision alone takes the field below the limit; one already below
        // it for normal vision gets no star.
        const bool only_so = ratio < least_contrast && attribute_contrast(byte) >= least_contrast;
        std::snprintf(line, sizeof line, "%-34s %-17s %-*s %02X  ",
                      field_label(field.record_byte).c_str(), field.key, colours_column,
                      attribute_words(byte).c_str(), byte);
        text += line;
        // Appended directly, not through a padded format, because its escape sequences take up
        // characters but no columns.
        text += swatch(byte, swatch_text, colours);
        std::snprintf(line, sizeof line, " %6s %s%s", contrast_text(ratio).c_str(),
                      contrast_mark(ratio), only_so ? " *" : "");
        text += line;
        // Without a mark or star the row ends in the blank that follows the ratio; this removes
        // it.
        while (text.back() == ' ')
            text.pop_back();
        text += "\n";
    }
    text += "\nContrast: WCAG 2 on the VGA palette.  ! below 4.5:1 (hard to read), !! below 3:1.\n";
    if (seen != vision::normal)
        text += std::string("As seen with ") + vision_word(seen) +
                (seen == vision::achromatopsia
                     ? " (luminance alone)"
                     : " (Machado, Oliveira and Fernandes 2009, full severity)") +
                ".  * below 3:1 only so.\n";
    return text;
}
