// The program's version, shown on the main screen and in the info box, and
// read by the build for the package's version.
#include "help/help.h"

const char* const qmeversion = "1.00.24";
