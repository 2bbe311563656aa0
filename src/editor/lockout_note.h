// The editor's refusal to write colours that would hide the host's colour
// table from every later run.
#pragma once

#include "colour/colour.h"
#include "colour/region.h"

// True when the colours on screen, written as region `r`, would make the
// colour table unfindable; then a note in the editor's dialog colours says
// which field to change, until a key is pressed, and the screen and window
// are put back as they were. False (and nothing drawn) otherwise.
bool refuse_lockout(const colours& now, region r);
