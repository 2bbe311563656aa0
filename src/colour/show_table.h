// The listing of one region's 36 fields that `dovariz show` prints: each
// field's label, key, colours, byte, a swatch and how readable it is.
#pragma once

#include <cstdint>
#include <string>

#include "colour/vision.h"

// How the swatches are drawn: plain text (0), or with the terminal's colours,
// the VGA palette through 256 colours or the 16 colours of any colour terminal.
constexpr int plain_swatches = 0;

// One row per field, in the editor box's order, under a heading; then what
// the marks mean. `colours` is plain_swatches, 16 or 256. Under another
// vision the contrast is as that reader sees it, and "*" marks the fields
// that fall below 3:1 only so.
std::string show_table(const uint8_t* record, int region, int colours,
                       vision seen = vision::normal);

// A swatch: `text` in the attribute's colours (the blink bit as blinking),
// as terminal escape sequences for `colours` colours; plain text for 0.
std::string swatch(uint8_t attribute, const char* text, int colours);
