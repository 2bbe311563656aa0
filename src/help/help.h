// The help viewer with its seven pages, and the info screen.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

extern const char* const qmeversion;

// The viewer over the editor until Esc; `page` (0-6) is the page shown, from
// the first. Puts back what it covered.
void help_screen(int& page);
// The frame of the viewer, and one page in it (0-6; any other: the last).
void draw_help_frame();
void show_help_page(int page);

// The info box until a key; nullptr, or the line that ends the program when
// the host cannot be found any more (the box is then left as it is).
const char* info_screen(host_store& store);
// The info box's line about the host: "VUDIDU.EXE   size  date  time  OFFSET:
// offset", with narrower gaps, and then "VUDIDU" alone, for values so wide
// (hosts of many megabytes) that it would reach the box's frame.
std::string info_host_line(int64_t size, const char* date, const char* time, int64_t offset);
