#include "colour/contrast.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "console/palette.h"

// The arithmetic here stays within + - * /: with no call into the maths
// library the program needs no libm at run time, one shared library fewer to
// load at every start.
namespace {

// y^(1/5) for 0 < y <= 1 by Newton's method from 1, which falls to the root
// from above and stops when a step no longer lowers it.
constexpr double fifth_root(double y) {
    double root = 1.0;
    for (;;) {
        const double r4 = root * root * root * root;
        const double next = (4.0 * root + y / r4) / 5.0;
        if (next >= root) return root;
        root = next;
    }
}

// The sRGB transfer function undone for one 0-255 channel value.
constexpr double linear_channel(int value) {
    const double c = value / 255.0;
    if (c <= 0.03928) return c / 12.92;
    const double base = (c + 0.055) / 1.055, square = base * base;
    return square * fifth_root(square); // base^2.4
}

constexpr auto linear_channels = [] {
    std::array<double, 256> table{};
    for (int value = 0; value < 256; ++value)
        table[static_cast<size_t>(value)] = linear_channel(value);
    return table;
}();

double linear(uint32_t rgb, int shift) {
    return linear_channels[(rgb >> shift) & 0xFF];
}

// Half away from zero, for the positive figures shown.
double round_positive(double x) {
    const auto whole = static_cast<long long>(x);
    return static_cast<double>(whole + (x - static_cast<double>(whole) >= 0.5 ? 1 : 0));
}

} // namespace

double relative_luminance(uint32_t rgb) {
    return 0.2126 * linear(rgb, 16) + 0.7152 * linear(rgb, 8) + 0.0722 * linear(rgb, 0);
}

double contrast_ratio(uint32_t rgb_a, uint32_t rgb_b) {
    const double a = relative_luminance(rgb_a), b = relative_luminance(rgb_b);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double attribute_contrast(uint8_t attribute) {
    return contrast_ratio(con::vga_rgb(attribute & 15), con::vga_rgb((attribute >> 4) & 7));
}

std::string contrast_text(double ratio) {
    double shown = round_positive(ratio * 10.0) / 10.0;
    for (double threshold : {least_contrast, readable_contrast})
        if (ratio < threshold && shown >= threshold) shown = threshold - 0.1;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f:1", shown);
    return text;
}

const char* contrast_mark(double ratio) {
    if (ratio < least_contrast) return "!!";
    if (ratio < readable_contrast) return "!";
    return "";
}
