// Switching the terminal's mouse reports on and off. The key decoder reads the
// reports themselves, in the same input as the keys.
#pragma once

#include <string>

namespace con {

struct mouse_reporting {
    std::string on, off; // both empty: the terminal sends no reports
};

// For the terminal of the current terminfo entry: reports where it has a
// mouse (its entry names a mouse key, or it is an xterm), in the form its
// entry asks for (SGR where it names that), else the basic mode 1000; none
// when the user turned the mouse off (DOVARIZ_MOUSE=0).
mouse_reporting mouse_reporting_of_terminal();

} // namespace con
