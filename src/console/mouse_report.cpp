// The button code of a report carries the button in its low two bits, the
// modifiers in the next three (4 Shift, 8 Meta, 16 Ctrl), motion in 32 and
// the wheel in 64; the position is 1-based. Only a press of the first button
// and a turn of the wheel mean anything to the screens: releases, motion,
// the other buttons and the sideways wheel come to nothing.
#include "console/mouse_report.h"

#include <array>

namespace con {
namespace {

constexpr int button_bits = 3, shift_bit = 4, ctrl_bit = 16, motion_bit = 32, wheel_bit = 64;
constexpr int more_buttons_bit = 128; // buttons 8 to 11

std::optional<mouse_event> event_of(int code, bool release, int x, int y) {
    if (release || x < 1 || y < 1 || (code & (motion_bit | more_buttons_bit))) return std::nullopt;
    mouse_event e;
    const int button = code & button_bits;
    if (code & wheel_bit) {
        if (button > 1) return std::nullopt; // the wheel tilted sideways
        e.what = button == 0 ? mouse_event::kind::wheel_up : mouse_event::kind::wheel_down;
    } else if (button == 0) {
        e.what = mouse_event::kind::press;
    } else {
        return std::nullopt;
    }
    e.x = x;
    e.y = y;
    e.shift = (code & shift_bit) != 0;
    e.ctrl = (code & ctrl_bit) != 0;
    return e;
}

} // namespace

std::optional<mouse_event> sgr_mouse_event(std::string_view parameters, char final) {
    std::array<int, 3> value{}; // button code, column, row
    size_t n = 0;
    for (char c : parameters) {
        if (c == ';') {
            if (++n == value.size()) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            if (value[n] < 100000) value[n] = value[n] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (n != value.size() - 1) return std::nullopt;
    return event_of(value[0], final == 'm', value[1], value[2]);
}

std::optional<mouse_event> x10_mouse_event(uint8_t button, uint8_t column, uint8_t row) {
    // A release has no button of its own: it comes as button 3, which means nothing.
    if (button < 32) return std::nullopt;
    return event_of(button - 32, false, column - 32, row - 32);
}

} // namespace con
