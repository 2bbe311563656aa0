// How readable a field's colours are: the WCAG 2 contrast ratio of its
// foreground and background as the VGA palette shows them.
#pragma once

#include <cstdint>
#include <string>

// WCAG 2 relative luminance (0 black to 1 white) of a 0xRRGGBB colour.
double relative_luminance(uint32_t rgb);
// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double contrast_ratio(uint32_t rgb_a, uint32_t rgb_b);

// The ratio of an attribute byte's colours on the VGA palette. The
// background is the colour the screen shows: bits 4-6, the blink bit aside.
double attribute_contrast(uint8_t attribute);

// The thresholds readers of text need: 4.5:1 for ordinary text, 3:1 at the least.
constexpr double readable_contrast = 4.5;
constexpr double least_contrast = 3.0;

// "4.6:1": one decimal, and never shown as reaching a threshold it misses
// (2.95 is "2.9:1", not "3.0:1").
std::string contrast_text(double ratio);
// "!!" below 3:1, "!" below 4.5:1, "" otherwise.
const char* contrast_mark(double ratio);
