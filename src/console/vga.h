// The sixteen colours of the text screen by name: a cell's attribute is
// background * 16 + foreground, + blink.
#pragma once

namespace vga {

constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6;
constexpr int light_grey = 7, dark_grey = 8, light_blue = 9, light_green = 10, light_cyan = 11;
constexpr int light_red = 12, light_magenta = 13, yellow = 14, white = 15;
constexpr int blink = 128;

} // namespace vga
