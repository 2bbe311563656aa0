#include "colour/vision.h"

#include <algorithm>

#include "colour/contrast.h"
#include "colour/words.h"
#include "console/palette.h"

namespace {

// Machado, Oliveira and Fernandes 2009, table of the simulation matrices,
// severity 1.0; rows give R', G', B' from linear R, G, B.
constexpr vision_matrix identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr vision_matrix protanopia = {{{0.152286, 1.052583, -0.204868},
                                       {0.114503, 0.786281, 0.099216},
                                       {-0.003882, -0.048116, 1.051998}}};
constexpr vision_matrix deuteranopia = {{{0.367322, 0.860646, -0.227968},
                                         {0.280085, 0.672501, 0.047413},
                                         {-0.011820, 0.042940, 0.968881}}};
constexpr vision_matrix tritanopia = {{{1.255528, -0.076749, -0.178779},
                                       {-0.078411, 0.930809, 0.147602},
                                       {0.004733, 0.691367, 0.303900}}};

struct vision_facts {
    vision v;
    const char* word;
    const vision_matrix* matrix;
};
constexpr vision_facts facts[] = {
    {vision::normal, "normal", &identity},
    {vision::protanopia, "protanopia", &protanopia},
    {vision::deuteranopia, "deuteranopia", &deuteranopia},
    {vision::tritanopia, "tritanopia", &tritanopia},
    {vision::achromatopsia, "achromatopsia", &identity},
};

const vision_facts& facts_of(vision v) {
    return facts[static_cast<int>(v)];
}

// The 0-255 sRGB value whose linear value is nearest to `linear` (clamped to
// 0..1): a search in the table of the 256 linear values keeps the maths
// library out of the program, as the contrast does.
int encoded_channel(double linear) {
    static const auto table = [] {
        std::array<double, 256> t{};
        for (int value = 0; value < 256; ++value)
            t[static_cast<size_t>(value)] =
                relative_luminance(static_cast<uint32_t>(value) << 16) / 0.2126;
        return t;
    }();
    linear = std::clamp(linear, 0.0, 1.0);
    const auto above = std::lower_bound(table.begin(), table.end(), linear);
    if (above == table.begin()) return 0;
    if (above == table.end()) return 255;
    const auto below = above - 1;
    return static_cast<int>((linear - *below <= *above - linear ? below : above) - table.begin());
}

double linear_channel(uint32_t rgb, int shift) {
    // relative_luminance of a pure red of that level is 0.2126 times its linear value.
    return relative_luminance(((rgb >> shift) & 0xFF) << 16) / 0.2126;
}

} // namespace

const char* vision_word(vision v) {
    return facts_of(v).word;
}

std::optional<vision> vision_of_word(std::string_view word) {
    for (const vision_facts& f : facts)
        if (same_ignoring_case(word, f.word)) return f.v;
    return std::nullopt;
}

const vision_matrix& matrix_of(vision v) {
    return *facts_of(v).matrix;
}

uint32_t seen_rgb(uint32_t rgb, vision v) {
    if (v == vision::normal) return rgb;
    const double in[3] = {linear_channel(rgb, 16), linear_channel(rgb, 8), linear_channel(rgb, 0)};
    int out[3];
    if (v == vision::achromatopsia) {
        const int grey = encoded_channel(relative_luminance(rgb));
        out[0] = out[1] = out[2] = grey;
    } else {
        const vision_matrix& m = matrix_of(v);
        for (size_t row = 0; row < 3; ++row)
            out[row] = encoded_channel(m[row][0] * in[0] + m[row][1] * in[1] + m[row][2] * in[2]);
    }
    return static_cast<uint32_t>(out[0] << 16 | out[1] << 8 | out[2]);
}

double seen_attribute_contrast(uint8_t attribute, vision v) {
    return contrast_ratio(seen_rgb(con::vga_rgb(attribute & 15), v),
                          seen_rgb(con::vga_rgb((attribute >> 4) & 7), v));
}
