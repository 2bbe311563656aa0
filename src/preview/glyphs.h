// The code page 437 glyphs of the preview's pictures, as string literals so
// that they join the texts around them.
#pragma once

#define G_DH "\xCD"      // ═
#define G_DV "\xBA"      // ║
#define G_DTL "\xC9"     // ╔
#define G_DTR "\xBB"     // ╗
#define G_DBL "\xC8"     // ╚
#define G_DBR "\xBC"     // ╝
#define G_DTS "\xD1"     // ╤ (double line, single branch down)
#define G_DVL "\xC7"     // ╟ (double line, single branch right)
#define G_DVR "\xB6"     // ╢ (double line, single branch left)
#define G_SH "\xC4"      // ─
#define G_SV "\xB3"      // │
#define G_STL "\xDA"     // ┌
#define G_STR "\xBF"     // ┐
#define G_SBL "\xC0"     // └
#define G_SBR "\xD9"     // ┘
#define G_RIGHT "\x10"   // ►
#define G_LEFT "\x11"    // ◄
#define G_UP "\x18"      // ↑
#define G_DOWN "\x19"    // ↓
#define G_DOWNTRI "\x1F" // ▼
#define G_LIGHT "\xB0"   // ░
#define G_DARK "\xB2"    // ▓
#define G_CHECK "\xFB"   // √
