/*
 * Checks the contrast ratio of a DOS attribute, the text and mark made from it, and the table that
 * shows them. A few pairs are compared with figures worked by hand, then all 256 attributes with a
 * reference built here on std::pow and std::round. The reference goes from channel to luminance to
 * ratio to text on its own, sharing the palette and the two thresholds with the tested code. The
 * last test checks table rows and escape sequences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "colour/contrast.h"
#include "colour/schemes.h"
#include "colour/show_table.h"
#include "console/palette.h"

namespace {

// The WCAG 2 formula worked by hand for VGA's two levels 0xAA and 0xFF:
// 0xAA is ((170/255 + 0.055) / 1.055)^2.4 = 0.40198 linear, 0x55 0.09084.
constexpr double aa = 0.401978, five5 = 0.090842;

TEST(contrast, PairsWorkedByHand) {
    // Blue has one channel at 0xAA and cyan two; yellow is FF, FF, 55, so only its blue part is
    // scaled. The three weights add up to 1, which makes white 1.0 and light grey simply aa.
    const double blue = 0.0722 * aa, cyan = (0.7152 + 0.0722) * aa;
    const double yellow = 0.2126 + 0.7152 + 0.0722 * five5;
    const struct {
        uint8_t attribute;
        double expected;
        const char* text;
        const char* mark;
    } cases[] = {
        {0x1F, (1.0 + 0.05) / (blue + 0.05), "13.3:1", ""},     // white on blue
        {0x3E, (yellow + 0.05) / (cyan + 0.05), "2.7:1", "!!"}, // yellow on cyan
        {0x01, (blue + 0.05) / 0.05, "1.6:1", "!!"},            // blue on black
        {0x3F, (1.0 + 0.05) / (cyan + 0.05), "2.9:1", "!!"},    // white on cyan
        {0x70, (aa + 0.05) / 0.05, "9.0:1", ""},                // black on light grey
        {0x00, 1.0, "1.0:1", "!!"},                             // black on black
        {0x9F, (1.0 + 0.05) / (blue + 0.05), "13.3:1", ""},     // blinking: judged on blue
        {0xF0, (aa + 0.05) / 0.05, "9.0:1", ""},                // background 15 shows grey
    };
    // For 0x1F, blue is 0.0290, so 1.05 / 0.0790 gives 13.29, shown as 13.3:1. The tolerance is as
    // wide as 1e-3 because aa and five5 are rounded to six places.
    for (const auto& c : cases) {
        const double ratio = attribute_contrast(c.attribute);
        EXPECT_NEAR(ratio, c.expected, 1e-3) << std::hex << int(c.attribute);
        EXPECT_EQ(contrast_text(ratio), c.text);
        EXPECT_STREQ(contrast_mark(ratio), c.mark);
    }
}

TEST(contrast, TheShownFigureNeverReachesAThresholdTheRatioMisses) {
    // Plain rounding would show 2.951 as 3.0 and 4.46 as 4.5, claiming a threshold that was
    // missed, so the figure stays a tenth below. 4.56 is past the threshold and rounds as usual.
    EXPECT_EQ(contrast_text(2.951), "2.9:1");
    EXPECT_EQ(contrast_text(4.46), "4.4:1");
    EXPECT_EQ(contrast_text(4.5), "4.5:1");
    EXPECT_EQ(contrast_text(4.56), "4.6:1");
    EXPECT_EQ(contrast_text(21.0), "21.0:1");
    EXPECT_STREQ(contrast_mark(4.49), "!");
    EXPECT_STREQ(contrast_mark(2.99), "!!");
    // Of the 120 pairs of a background 0-7 and another foreground, 89 are below
    // 4.5:1 and 75 below 3:1.
    int below_readable = 0, below_least = 0;
    for (int back = 0; back < 8; ++back)
        for (int fore = 0; fore < 16; ++fore) {
            // Leaving out the 8 equal pairs turns 128 into 120.
            if (fore == back) continue;
            const double ratio = attribute_contrast(static_cast<uint8_t>(back * 16 + fore));
            // A pair below 3:1 is counted in both sums, so 89 - 75 = 14 pairs lie between the
            // thresholds.
            below_readable += ratio < readable_contrast;
            below_least += ratio < least_contrast;
        }
    EXPECT_EQ(below_readable, 89);
    EXPECT_EQ(below_least, 75);
}

// The formula as written, with the maths library's power and rounding: what
// the figures must agree with.
double reference_channel(uint32_t value) {
    const double c = static_cast<double>(value) / 255.0;
    // Channel values 0 to 10 take the linear branch (10/255 is 0.0392); from 11 on the power
    // applies.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double reference_luminance(uint32_t rgb) {
    return 0.2126 * reference_channel((rgb >> 16) & 0xFF) +
           0.7152 * reference_channel((rgb >> 8) & 0xFF) + 0.0722 * reference_channel(rgb & 0xFF);
}

std::string reference_text(double ratio) {
    // Rounding comes before printing because %.1f alone may turn an exact half such as 1.25 into
    // 1.2, while round(12.5) gives 13 and so 1.3.
    double shown = std::round(ratio * 10.0) / 10.0;
    for (double threshold : {least_contrast, readable_contrast})
        if (ratio < threshold && shown >= threshold) shown = threshold - 0.1;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f:1", shown);
    return text;
}

TEST(contrast, LuminanceAgreesWithTheMathsLibraryOnEveryChannelValue) {
    for (uint32_t value = 0; value < 256; ++value)
        for (int shift : {0, 8, 16}) {
            // One channel is lit at a time, so a wrong weight or curve cannot hide behind another
            // channel. The tolerance scales with the expected value, so black must give exactly 0.
            const uint32_t rgb = value << shift;
            const double expected = reference_luminance(rgb);
            EXPECT_NEAR(relative_luminance(rgb), expected, expected * 1e-14) << std::hex << rgb;
        }
}

TEST(contrast, EveryAttributeShowsTheFigureAndMarkOfTheFormula) {
    for (int attribute = 0; attribute < 256; ++attribute) {
        const double fore = reference_luminance(con::vga_rgb(attribute & 15));
        // The mask drops the blink bit: 0xF0 is judged on background 7, not 15.
        const double back = reference_luminance(con::vga_rgb((attribute >> 4) & 7));
        // The lighter colour goes on top, so swapping the two colours gives the same ratio, never
        // below 1.
        const double expected = (std::max(fore, back) + 0.05) / (std::min(fore, back) + 0.05);
        const double ratio = attribute_contrast(static_cast<uint8_t>(attribute));
        EXPECT_NEAR(ratio, expected, expected * 1e-14) << attribute;
        EXPECT_EQ(contrast_text(ratio), reference_text(expected)) << attribute;
        // Both ratios go through contrast_mark, so this fails if their tiny difference falls
        // across a threshold.
        EXPECT_STREQ(contrast_mark(ratio), contrast_mark(expected)) << attribute;
    }
    // Halves round up; a hair below a half rounds down.
    for (double ratio : {1.25, 1.75, 20.25, 1.2499999999999998, 1.05, 9.95, 13.35})
        EXPECT_EQ(contrast_text(ratio), reference_text(ratio)) << ratio;
}

TEST(show_table, PlainRowsThenSixteenAndManyColours) {
    const auto record = scheme_record(scheme_default1);
    const std::string plain = show_table(record.data(), 2, plain_swatches);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    // rfind from position 0 can match only at the start, so the heading must come first.
    EXPECT_EQ(plain.rfind("Color1 colours of VUDIDU.EXE\n", 0), 0u);
    // The first row: Panels, Normal in light cyan on blue.
    EXPECT_NE(plain.find("Panels, Edit: Normal               panels.normal     lightcyan on blue"
                         "                   1B   Sample  10.8:1\n"),
              std::string::npos)
        << plain;
    // Panels, Inverse is black on cyan; Pull Down Menus, Normal white on cyan.
    EXPECT_NE(plain.find("black on cyan                       30   Sample   7.3:1\n"),
              std::string::npos);
    EXPECT_NE(plain.find("white on cyan                       3F   Sample   2.9:1 !!\n"),
              std::string::npos);
    int rows = 0;
    // The word is searched with a space on both sides, and each hit counts as one row.
    for (size_t at = plain.find(" Sample "); at != std::string::npos;
         at = plain.find(" Sample ", at + 1))
        ++rows;
    EXPECT_EQ(rows, 36);

    // DOS 14 on 1 becomes ANSI 11 on 4, hence 93 and 44. In 0x9F the top bit adds the 5 for
    // blinking and the background stays 44. The leading 0 clears attributes set earlier.
    EXPECT_EQ(swatch(0x1E, "x", 16), "\x1b[0;93;44mx\x1b[0m");
    EXPECT_EQ(swatch(0x9F, "x", 16), "\x1b[0;97;44;5mx\x1b[0m");
    EXPECT_EQ(swatch(0x1E, "x", 256), "\x1b[0;38;5;227;48;5;19mx\x1b[0m");
    EXPECT_EQ(swatch(0x1E, "x", plain_swatches), "x");
    const std::string coloured = show_table(record.data(), 2, 256);
    EXPECT_NE(coloured.find("\x1b[0;38;5;"), std::string::npos);
}

} // namespace
