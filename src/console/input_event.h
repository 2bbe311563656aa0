// What the console's input hands to the program: a key byte or a mouse event.
#pragma once

#include <optional>

namespace con {

// A mouse action at a position: of the screen model when the screens get it,
// of the terminal as the key decoder reads it from a report.
struct mouse_event {
    enum class kind { press, wheel_up, wheel_down }; // press: of the first button
    kind what = kind::press;
    int x = 0, y = 0; // column and row, 1-based
    bool shift = false, ctrl = false;
    bool operator==(const mouse_event&) const = default;
};

// The byte of an input that is not a key: a mouse event, or nothing at all
// (a key source that has handed a mouse event on itself).
constexpr int no_key = -2;
// The byte once the keys have ended: getch reads it as Esc.
constexpr int end_of_keys = -1;

// One input: a key byte (0-255), or a mouse event with byte no_key.
struct input_event {
    int byte = no_key;
    std::optional<mouse_event> mouse;

    input_event(int key_byte = no_key) : byte(key_byte) {}
    input_event(const mouse_event& event) : mouse(event) {}
};

} // namespace con
