// A scheme the command line names (`import NAME`, `--scheme NAME`): a file of
// that name, or else the gallery's scheme of that name.
#pragma once

#include <string>

struct named_scheme {
    std::string text;  // the scheme file's text
    std::string shown; // how messages name it
    std::string note;  // the line that says which was used, when the gallery has the name
};

// 0 read; 1 it cannot be read (`why` says why); 2 it is too large.
int read_named_scheme(const std::string& name, named_scheme& out, std::string& why);
