// Whether text printed on standard output (not the editor's screen) may be
// coloured, and with how many colours.
#pragma once

namespace con {

// 256 or 16 when standard output is a colour terminal; 0 when it is not a
// terminal, the terminal type has no colours, or NO_COLOR is set (not empty).
int output_colours();

} // namespace con
