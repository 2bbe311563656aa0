// How colours look to readers with a colour-vision deficiency: the three
// dichromacies as the physiological model of Machado, Oliveira and Fernandes
// (2009) simulates them at full severity, and achromatopsia as luminance
// alone. Used for the pictures and for the contrast as seen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class vision { normal, protanopia, deuteranopia, tritanopia, achromatopsia };

constexpr std::array<vision, 4> simulated_visions = {vision::protanopia, vision::deuteranopia,
                                                     vision::tritanopia, vision::achromatopsia};

// "protanopia", ...; "normal" for normal vision.
const char* vision_word(vision v);
// The vision a word names (any case), or nothing.
std::optional<vision> vision_of_word(std::string_view word);

// The 3 x 3 matrix a vision applies to linear RGB (the identity for normal
// vision and for achromatopsia, which is not a matrix of this kind).
using vision_matrix = std::array<std::array<double, 3>, 3>;
const vision_matrix& matrix_of(vision v);

// A 0xRRGGBB colour as a reader with that vision sees it, in sRGB again.
uint32_t seen_rgb(uint32_t rgb, vision v);

// attribute_contrast, of the colours as seen.
double seen_attribute_contrast(uint8_t attribute, vision v);
