// The key bytes the program's key loops compare, by name. A character key is
// its byte; an extended key arrives as 0 and then its scan code, and the loops
// ignore the 0, so a character whose byte equals a scan code acts as that key
// (Space is Alt-D's scan code, "q" Alt-F10's, "H" Up's).
#pragma once

#include "console/keys.h"

namespace dos_key {

// Character keys.
constexpr int tab = 9;
constexpr int ctrl_enter = 10; // Ctrl-J
constexpr int enter = 13;
constexpr int esc = 27;
constexpr int space = 32;
constexpr int letter_q = 113;

// Scan codes of extended keys.
constexpr int f1 = con::scan::f1;
constexpr int f2 = con::scan::f1 + 1;
constexpr int home = con::scan::home;
constexpr int up = con::scan::up;
constexpr int page_up = con::scan::page_up;
constexpr int left = con::scan::left;
constexpr int right = con::scan::right;
constexpr int end = con::scan::end;
constexpr int down = con::scan::down;
constexpr int page_down = con::scan::page_down;

// Scan codes of Alt with a letter or digit (the keyboard's rows from Q, A, Z and 1).
constexpr int alt_q = 16, alt_w = 17, alt_e = 18, alt_y = 21, alt_u = 22, alt_i = 23;
constexpr int alt_o = 24, alt_p = 25;
constexpr int alt_a = 30, alt_s = 31, alt_f = 33, alt_h = 35, alt_l = 38;
constexpr int alt_c = 46, alt_b = 48, alt_n = 49, alt_m = 50;
constexpr int alt_1 = 120, alt_2 = 121;

} // namespace dos_key
