/*
 * Loads a console font in stages: read the file, inflate it if it starts as gzip, then parse it as
 * PSF. Each stage that fails ends the load with its own sentence in `why`. The same size limit
 * holds for the file as read and for the inflated data.
 */
#include "pictures/font_file.h"

#include <cerrno>

#include "console/shown_text.h"
#include "dos_posix/user_files.h"

// On failure `out` may keep what was inflated so far, so use it only after true. Bytes after the
// end of the compressed stream are ignored.
bool gunzip(const zlib_calls& zlib, const std::string& packed, std::string& out, size_t limit) {
    out.clear();
    // The zeroed fields make zlib use its own allocator.
    z_stream z{};
    // What inflateInit2() does, through the library's own call; 32: a gzip
    // or a zlib header.
    if (zlib.inflate_init2(&z, 15 + 32, ZLIB_VERSION, static_cast<int>(sizeof z)) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = zlib.inflate_step(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - z.avail_out);
        // Checked after each chunk, so `out` passes the limit by at most one buffer; this also
        // turns a finished stream that is too large into a failure.
        if (out.size() > limit) status = Z_BUF_ERROR;
        // A full buffer may mean more output is waiting, so only spare room with no input left
        // counts as cut short.
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            status = Z_DATA_ERROR; // cut short
    }
    zlib.inflate_end(&z);
    return status == Z_STREAM_END;
}

bool load_font(const std::string& path, psf_font& out, std::string& why) {
    const bool standard = path.empty();
    const std::string file = standard ? default_font_path : path;
    const std::string named = "The font " + con::shown_text(file);
    std::string bytes, reason;
    const int got = user_read_file(file, psf_size_limit, bytes, reason);
    if (got == 1) {
        why = named + " cannot be read: " + reason + ".";
        if (standard && errno == ENOENT)
            why = named + " is not installed: it comes with the package " + default_font_package +
                  " (or name a PSF font with --font FILE).";
        return false;
    }
    if (got == 2) {
        why = named + " is too large for a console font.";
        return false;
    }
    // Only gzip data needs zlib, so an uncompressed font loads without the library.
    if (bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b') {
        zlib_calls zlib{};
        std::string missing;
        if (!load_zlib_calls(zlib, missing)) {
            why = named + " cannot be unpacked: " + missing + ".";
            return false;
        }
        std::string inflated;
        if (!gunzip(zlib, bytes, inflated, psf_size_limit)) {
            why = named + " is damaged: its gzip data cannot be unpacked.";
            return false;
        }
        bytes.swap(inflated);
    }
    if (auto wrong = parse_psf(bytes, out)) {
        why = named + " is damaged: " + *wrong + ".";
        return false;
    }
    return true;
}
