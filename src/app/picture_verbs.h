// The verbs that make pictures and the options they share:
//   dovariz shot [SCREEN] FILE   dovariz shot --list   dovariz schemes   dovariz gallery DIR
//   --scheme FILE|NAME   --font FILE   --see VISION
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/scheme_file.h"
#include "colour/vision.h"
#include "pictures/screens.h"

// The words after a verb, its options taken out.
struct picture_arguments {
    std::vector<std::string> words;
    std::optional<std::string> scheme, font;
    vision see = vision::normal;
    bool list = false;
};

// Takes the options out of argv[2...]; false after a line on standard error
// for an option it does not know or one without its value.
bool parse_picture_arguments(int argc, char** argv, picture_arguments& out);

// The colours to draw: the --scheme's, or the host's Color1. False after the
// lines that say why not.
bool picture_colours_of(program& p, const picture_arguments& args, picture_colours& out);

// A scheme's record for Color1: its [Color1] section, else its first; the
// fields it leaves out from its base, else from `current`. False when it has
// no section.
bool record_of_scheme(const scheme_file& scheme, const uint8_t* current, region_record& out);

// The words of the picture verbs, for the near matches of a mistake.
std::vector<std::string> picture_verb_words();

int shot_verb(program& p, const picture_arguments& args);
int schemes_verb(program& p, const picture_arguments& args);
int gallery_verb(program& p, const picture_arguments& args);

// Writes a picture's bytes under `file` by rename, so that a failure leaves
// no half-written file; false after a line on standard error.
bool write_picture(dos_files& files, const std::string& file, const std::string& bytes);
