// Text from outside the program (file names, words from the command line) as
// the pictures' messages show it: one function, so that every message escapes
// it the same way.
#pragma once

#include <string>

// `text` with control bytes and DEL shown as \xNN, so that a name cannot move
// the cursor or change the terminal's colours.
std::string shown_text(const std::string& text);
