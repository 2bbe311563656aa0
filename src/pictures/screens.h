// The program's screens that pictures can be made of: the editor's main
// screen and each scene of the preview, drawn into a screen model from a
// region's colours without a terminal.
#pragma once

#include <string_view>
#include <vector>

#include "colour/colour.h"
#include "console/console.h"

struct picture_screen {
    const char* name;        // as `shot` takes it
    const char* description; // for the list
};
// The editor first, then the preview's scenes in the order of its menu.
const std::vector<picture_screen>& picture_screens();
// The index of a screen by name (any case), or -1.
int picture_screen_of(std::string_view name);

// The colours of a picture and what the screens show about the host.
struct picture_colours {
    colours now;
    int version = 4; // of the host: version 3 shows no Color2 and no "*" marks
};

// Screen `index` in those colours, as the program shows it. The console's
// own screen is left as it was.
con::model draw_picture_screen(int index, const picture_colours& c);
