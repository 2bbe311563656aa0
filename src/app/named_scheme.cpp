/*
 * Reads a scheme's text by name, the user's own file before the gallery's scheme, and notes which
 * one was used when the gallery has that name too.
 */
#include "app/named_scheme.h"

#include <cerrno>

#include "colour/scheme_file.h"
#include "console/shown_text.h"
#include "dos_posix/user_files.h"
#include "pictures/gallery.h"

int read_named_scheme(const std::string& name, named_scheme& out, std::string& why) {
    out = named_scheme{};
    out.shown = name == "-" ? "(standard input)" : con::shown_text(name);
    const int got = user_read_file(name, scheme_file_limit, out.text, why);
    // errno is looked at straight after the read, before another call can change it. A file that
    // exists but cannot be read is an error, not a reason to turn to the gallery.
    const bool missing = got == 1 && errno == ENOENT;
    if (name == "-" || (got != 0 && !missing)) return got;
    const auto gallery = find_gallery_scheme(name);
    if (!gallery) return got;
    if (got == 0) {
        out.note = "Using the file " + out.shown + ", not the gallery's scheme " +
                   con::shown_text(gallery->scheme.name) + " of the same name.";
        return 0;
    }
    out.shown = con::shown_text(gallery->path);
    out.note = "Using the gallery's scheme " + con::shown_text(gallery->scheme.name) + " (" +
               out.shown + ").";
    return user_read_file(gallery->path, scheme_file_limit, out.text, why);
}
