// The key bytes the program's key loops compare, by name. A character key is
// its byte; an extended key arrives as 0 and then its scan code, and the loops
// ignore the 0, so a character whose byte equals a scan code acts as that key
// (Space is Alt-D's scan code, "q" Alt-F10's, "H" Up's).
#pragma once

#include "console/alt_keys.h"
#include "console/keys.h"

namespace dos_key {

// Character keys.
constexpr int tab = 9;
constexpr int ctrl_enter = 10; // Ctrl-J
constexpr int enter = 13;
constexpr int esc = 27;
constexpr int space = 32;
constexpr int letter_q = 'q';
static_assert(letter_q == con::scan::alt_f1 + 9, "q is Alt-F10's scan code");

// Scan codes of extended keys.
constexpr int f1 = con::scan::f1;
constexpr int f2 = con::scan::f(2);
constexpr int home = con::scan::home;
constexpr int up = con::scan::up;
constexpr int page_up = con::scan::page_up;
constexpr int left = con::scan::left;
constexpr int right = con::scan::right;
constexpr int end = con::scan::end;
constexpr int down = con::scan::down;
constexpr int page_down = con::scan::page_down;

// Scan codes of Alt with a letter or digit, from the keyboard's Alt table.
constexpr int alt_q = con::alt_scan_of('q'), alt_w = con::alt_scan_of('w');
constexpr int alt_e = con::alt_scan_of('e'), alt_y = con::alt_scan_of('y');
constexpr int alt_u = con::alt_scan_of('u'), alt_i = con::alt_scan_of('i');
constexpr int alt_o = con::alt_scan_of('o'), alt_p = con::alt_scan_of('p');
constexpr int alt_a = con::alt_scan_of('a'), alt_s = con::alt_scan_of('s');
constexpr int alt_f = con::alt_scan_of('f'), alt_h = con::alt_scan_of('h');
constexpr int alt_l = con::alt_scan_of('l'), alt_c = con::alt_scan_of('c');
constexpr int alt_b = con::alt_scan_of('b'), alt_n = con::alt_scan_of('n');
constexpr int alt_m = con::alt_scan_of('m');
constexpr int alt_1 = con::alt_scan_of('1'), alt_2 = con::alt_scan_of('2');

} // namespace dos_key
