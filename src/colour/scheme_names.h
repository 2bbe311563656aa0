// The six predefined schemes by name: as the editor's checkboxes title them,
// and as a scheme file or the command line may spell them.
#pragma once

#include <string_view>

// "Default #1", "Default #2", "Spring", "Summer", "Fall", "Winter".
const char* scheme_title(int scheme);
// The keyword of a scheme: "default1" ... "winter".
const char* scheme_word(int scheme);
// The scheme a name stands for, or -1: its keyword or its title, in any
// case, blanks, "-", "_" and "#" aside ("Default #1", "DEFAULT1", "spring").
int scheme_of_name(std::string_view name);
