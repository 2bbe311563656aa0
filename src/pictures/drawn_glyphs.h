// The characters the program draws itself instead of taking them from the
// font: the line-drawing, block and shade characters and the four triangles
// of code page 437. Console fonts lack some of them or draw double lines as
// single ones; drawn here they fill the whole cell (the ninth column too),
// so that lines meet their neighbours and double lines stay double.
#pragma once

#include <cstdint>
#include <vector>

// True for the codes drawn here: 0x10, 0x11, 0x1E, 0x1F and 0xB0-0xDF.
bool drawn_here(uint8_t code);

// The glyph of a code drawn here in a cell of `width` x `height` pixels:
// one byte per pixel, 1 set, row by row.
std::vector<uint8_t> drawn_glyph(uint8_t code, int width, int height);
