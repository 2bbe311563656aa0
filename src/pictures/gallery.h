// The gallery: the scheme files installed with the program, under
// share/dovariz/schemes/ beside the program's directory (in the build tree
// and in the installed package alike), found by file name or scheme name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/scheme_file.h"

struct gallery_scheme {
    std::string stem; // the file's name without ".ini": "night-owl"
    std::string path; // where it was read from
    scheme_file scheme;
};

// The directory the gallery is read from, or empty when none is installed.
std::string gallery_directory();

// Every scheme of the gallery, by file name. False, with `why` a sentence,
// when the gallery is not installed or a file of it cannot be read.
bool load_gallery(std::vector<gallery_scheme>& out, std::string& why);

// The gallery's scheme a name stands for: its file's name or its scheme
// name, in any case, blanks, "-" and "_" aside ("Night Owl", "night-owl").
std::optional<gallery_scheme> find_gallery_scheme(std::string_view name);
