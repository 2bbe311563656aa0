// What the terminal's mouse reports say. The key decoder frames a report
// (xterm's SGR form ESC [ < b ; x ; y M|m, or the older ESC [ M and three
// bytes) and asks here what it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/input_event.h"

namespace con {

// The event of an SGR report from its parameters (what stands between
// "ESC [ <" and the final byte) and its final byte ('M' press, 'm' release).
std::optional<mouse_event> sgr_mouse_event(std::string_view parameters, char final);

// The event of an older report from its three bytes, each 32 + its value.
std::optional<mouse_event> x10_mouse_event(uint8_t button, uint8_t column, uint8_t row);

} // namespace con
