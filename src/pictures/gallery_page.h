// The gallery's page: one section per scheme with its pictures, name,
// description, contrast, the commands that use it and its file. Static and
// offline: no script, no file from elsewhere; the switch between normal and
// simulated colour vision is radio buttons and CSS alone.
#pragma once

#include <string>
#include <vector>

#include "colour/readability.h"
#include "colour/vision.h"

struct gallery_entry {
    std::string stem, name, description;
    std::string file;                 // the scheme file beside the page
    std::vector<std::string> screens; // the screens shown, by name
    readability normal;               // as seen with normal vision
    std::vector<readability> seen;    // under each of the page's visions
};

// The picture of a screen of a scheme under a vision: "harbour-editor.png",
// "harbour-editor-protanopia.png".
std::string gallery_picture_name(const std::string& stem, const std::string& screen, vision v);

// index.html for the entries, with a switch to each of `visions`.
std::string gallery_page(const std::vector<gallery_entry>& entries,
                         const std::vector<vision>& visions);
