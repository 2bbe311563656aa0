// `dovariz gallery DIR`: a page with pictures of every scheme of the gallery.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/picture_verbs.h"
#include "app/verbs.h"
#include "colour/schemes.h"
#include "console/shown_text.h"
#include "dos_posix/user_files.h"
#include "pictures/font_file.h"
#include "pictures/gallery.h"
#include "pictures/gallery_page.h"
#include "pictures/picture_files.h"

namespace {

// The scenes each scheme is shown in.
constexpr const char* gallery_screens[] = {"dialog", "editor"};

// The directory, made when it is not there; false after a line.
bool gallery_dir(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // Makes the last part of the path only: a missing parent fails here, and so does a plain file
    // of that name, which the test above let through.
    if (mkdir(dir.c_str(), 0777) == 0) return true;
    print_problem(con::shown_text(dir) + ": " + std::strerror(errno) + ".  Nothing was written.");
    return false;
}

} // namespace

// Loads the schemes and the font, then for each scheme copies its file, draws its pictures and
// collects an entry; the page is built from the entries at the end. A failed read or write ends
// the run with 1 and leaves the files already written in place.
int gallery_verb(program& p, const picture_arguments& args) {
    if (args.words.size() != 1 || args.scheme || args.list) {
        print_problem("usage: dovariz gallery DIR [--font FILE] [--see VISION]");
        return usage_status;
    }
    std::vector<gallery_scheme> gallery;
    std::string why;
    if (!load_gallery(gallery, why)) {
        print_problem(why);
        return 1;
    }
    psf_font font;
    // Loaded before the directory is made, so a bad font leaves nothing behind.
    if (!load_font(args.font.value_or(""), font, why)) {
        print_problem(why + "  Nothing was written.");
        return 1;
    }
    const glyph_set glyphs(font);
    std::vector<vision> visions(simulated_visions.begin(), simulated_visions.end());
    // A vision of normal means no narrowing: every simulated vision stays in the list.
    if (args.see != vision::normal) visions = {args.see};

    set_path(p); // the directory is named from where the user is
    const std::string dir = args.words.front();
    if (!gallery_dir(dir)) return 1;
    std::vector<gallery_entry> entries;
    const region_record fallback = scheme_record(scheme_default1);
    int lacking = 0;
    for (const gallery_scheme& g : gallery) {
        picture_colours colours;
        region_record record{};
        // A scheme that yields no record gets no files and no entry, so the count printed at the
        // end can be lower than the number loaded.
        if (!record_of_scheme(g.scheme, fallback.data(), record)) continue;
        colours.now = unpack_record(record.data());
        gallery_entry e{g.stem,
                        g.scheme.name,
                        g.scheme.description,
                        g.stem + ".ini",
                        {},
                        readability_of(record.data()),
                        {}};
        std::string text, reason;
        // The scheme's own text is copied, not written anew from the record.
        if (user_read_file(g.path, scheme_file_limit, text, reason) != 0 ||
            !write_picture(p.host.files, dir + "/" + e.file, text))
            return 1;
        for (const char* screen : gallery_screens) {
            e.screens.emplace_back(screen);
            const con::model drawn = draw_picture_screen(picture_screen_of(screen), colours);
            // Normal vision is drawn first, then the chosen ones: with a single --see vision, two
            // screens give four pictures a scheme.
            std::vector<vision> all{vision::normal};
            all.insert(all.end(), visions.begin(), visions.end());
            for (const vision v : all) {
                int missing = 0;
                const std::string bytes =
                    picture_bytes(picture_kind::png, drawn, &glyphs, v, "", &missing);
                // The largest count of one picture, not a sum, since the same characters can be
                // lacking in many: 3 and then 5 give 5.
                lacking = std::max(lacking, missing);
                if (bytes.empty() ||
                    !write_picture(p.host.files,
                                   dir + "/" + gallery_picture_name(g.stem, screen, v), bytes))
                    return 1;
            }
        }
        // Kept in the order of `visions`, which the page is given as well.
        for (const vision v : visions)
            e.seen.push_back(readability_of(record.data(), v));
        entries.push_back(std::move(e));
    }
    // Written last, so a run that stops earlier writes no page for an incomplete set of pictures.
    if (!write_picture(p.host.files, dir + "/index.html", gallery_page(entries, visions))) return 1;
    // Lacking glyphs are only reported; the run still succeeds.
    if (lacking > 0)
        print_problem("dovariz: the font lacks " + std::to_string(lacking) +
                      " of the characters shown: drawn with its replacement glyph.");
    return print_listing("The gallery of " + std::to_string(entries.size()) + " schemes is in " +
                         con::shown_text(dir) + "/index.html.\n");
}
