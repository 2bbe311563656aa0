// `dovariz shot [SCREEN] FILE`: one of the program's screens as a picture.
#include "app/picture_verbs.h"
#include "app/verbs.h"
#include "console/shown_text.h"
#include "pictures/font_file.h"
#include "pictures/picture_files.h"

namespace {

std::string screen_list() {
    std::string text;
    // Names are padded to 12 columns. The subtraction is unsigned, so a screen name must not be
    // longer than 12, and needs to be shorter to leave a gap before its description.
    for (const picture_screen& s : picture_screens())
        text += std::string(s.name) + std::string(12 - std::string(s.name).size(), ' ') +
                s.description + "\n";
    return text;
}

constexpr const char* shot_usage =
    "usage: dovariz shot [SCREEN] FILE.png|FILE.svg|FILE.html [--scheme FILE|NAME] "
    "[--font FILE] [--see VISION]  (dovariz shot --list names the screens)";

} // namespace

// The picture is complete in memory before write_picture is called, which is why the earlier
// messages can say that nothing was written.
int shot_verb(program& p, const picture_arguments& args) {
    if (args.list) return print_listing(screen_list());
    if (args.words.empty() || args.words.size() > 2) {
        print_problem(shot_usage);
        return usage_status;
    }
    // The file is the last word, so a single word is the file and the screen stays 0, the first of
    // picture_screens().
    const std::string& file = args.words.back();
    int screen = 0;
    if (args.words.size() == 2) {
        screen = picture_screen_of(args.words.front());
        if (screen < 0) {
            print_problem("dovariz: no screen is called " + con::shown_text(args.words.front()) +
                          " (dovariz shot --list names them).");
            return 1;
        }
    }
    const auto kind = picture_kind_of(file);
    if (!kind) {
        // A word that names a screen but has no picture ending most likely lacks its file, so the
        // message gets a hint.
        const std::string why =
            picture_screen_of(file) >= 0 ? " (name the file after the screen)" : "";
        print_problem(con::shown_text(file) + ": a picture is a .png, .svg or .html file" + why +
                      ".  Nothing was written.");
        return 1;
    }
    picture_colours colours;
    if (!picture_colours_of(p, args, colours)) return 1;
    // picture_colours_of does this only when a scheme is named, so it is needed here for the
    // host's colours.
    set_path(p); // the files are named from where the user is
    std::optional<glyph_set> glyphs;
    // Only a PNG is drawn from glyphs. For SVG and HTML the pointer passed on is null, and a
    // --font given with them is not read.
    if (*kind == picture_kind::png) {
        psf_font font;
        std::string why;
        if (!load_font(args.font.value_or(""), font, why)) {
            print_problem(why + "  Nothing was written.");
            return 1;
        }
        glyphs.emplace(font);
    }
    const con::model drawn = draw_picture_screen(screen, colours);
    int lacking = 0;
    const std::string bytes = picture_bytes(
        *kind, drawn, glyphs ? &*glyphs : nullptr, args.see,
        std::string("DOVARIZ: ") + picture_screens()[static_cast<size_t>(screen)].name, &lacking);
    // Empty bytes are the sign of failure here, so an empty file is not written.
    if (bytes.empty()) {
        print_problem(con::shown_text(file) +
                      ": the picture could not be made.  Nothing was written.");
        return 1;
    }
    if (!write_picture(p.host.files, file, bytes)) return 1;
    // A warning only: the picture is already written and the status stays 0.
    if (lacking > 0)
        print_problem("dovariz: the font lacks " + std::to_string(lacking) + " of the characters " +
                      "shown: drawn with its replacement glyph.");
    return 0;
}
