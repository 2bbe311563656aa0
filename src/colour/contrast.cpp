#include "colour/contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/palette.h"

namespace {

double linear_channel(uint32_t value) {
    const double c = static_cast<double>(value) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relative_luminance(uint32_t rgb) {
    return 0.2126 * linear_channel((rgb >> 16) & 0xFF) +
           0.7152 * linear_channel((rgb >> 8) & 0xFF) + 0.0722 * linear_channel(rgb & 0xFF);
}

double contrast_ratio(uint32_t rgb_a, uint32_t rgb_b) {
    const double a = relative_luminance(rgb_a), b = relative_luminance(rgb_b);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double attribute_contrast(uint8_t attribute) {
    return contrast_ratio(con::vga_rgb(attribute & 15), con::vga_rgb((attribute >> 4) & 7));
}

std::string contrast_text(double ratio) {
    double shown = std::round(ratio * 10.0) / 10.0;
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
