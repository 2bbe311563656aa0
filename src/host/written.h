// The line that tells a write went in. Every write that changes the host
// reports itself here; the store keeps the lines, which are printed on
// standard output once the terminal is the user's again, so that a write
// never looks like leaving without one.
#pragma once

#include <cstdint>
#include <string>

#include "colour/region.h"
#include "find/store.h"

// "VUDIDU.EXE: <what> written (<how>).", or without the brackets when `how`
// is empty.
std::string written_line(const std::string& what, const std::string& how = "");
// Keeps the line for the end of the program.
void report_written(written_lines& lines, const std::string& what, const std::string& how = "");
// A region record written as region r: the region's name and, when the
// record is a predefined scheme byte for byte, the scheme's name.
void report_region_written(written_lines& lines, region r, const uint8_t* record);
