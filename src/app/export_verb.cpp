// `dovariz export FILE`: every region of the host as a scheme file.
#include <string>

#include "app/app.h"
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/scheme_file.h"
#include "colour/scheme_names.h"
#include "console/shown_text.h"
#include "dos/dos_files.h"
#include "dos_posix/user_files.h"
#include "find/shown_names.h"
#include "formats/own_files.h"
#include "host/colour_block.h"

namespace {

// Where the host was found, as the user knows it: its native path, or its
// DOS path and the disk image that holds it. Its directory is current now.
std::string host_path(dos_files& files) {
    std::string found;
    if (!files.resolve("VUDIDU.EXE", found)) found = "VUDIDU.EXE";
    return inside_image(files) ? found + " in " + files.medium() : found;
}

// The last part of a native path, trailing slashes dropped.
std::string last_part(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path.substr(path.rfind('/') + 1);
}

// Why `file` is never written, or "" when it may be: the host itself, or the
// disk image (`image`, "" for none) that holds it, known by its identity
// whatever the name it is reached by; a name that DOS would
// find as the host in the file's directory; one of the program's own files,
// in any directory and any case, which a scheme file in its place would
// spoil for the next run there.
std::string refusal(const std::string& file, const dos_identity& host, const std::string& image) {
    if (file == "-") return "";
    dos_identity there, medium;
    const bool exists = user_entry(file, there);
    if (exists && there.same_file(host)) return "the host itself; it is not overwritten";
    if (exists && !image.empty() && user_target(image, medium) && there.same_file(medium))
        return "the disk image itself; it is not overwritten";
    const std::string name = last_part(file);
    if (same_dos_name(name, own_file::host))
        return std::string("DOS would find it as ") + own_file::host +
               ", the host; it is not written";
    if (const char* role = own_file_role(name))
        return std::string("a file of DOVARIZ's own (") + role + "); it is not written";
    return "";
}

} // namespace

int export_verb(program& p, const char* file) {
    uint8_t block[block_size];
    int regions = 0;
    if (failed(read_colour_block(p.host, block, &regions))) {
        report_host_unreadable(p);
        return 1;
    }
    scheme_file header;
    const int scheme = scheme_of_record(block + record_size); // Color1's
    header.name = scheme >= 0 ? scheme_title(scheme) : "VUDIDU.EXE";
    header.description = "The colours of " + host_path(p.host.files);
    const std::string text = scheme_file_text(header, block, regions);

    set_path(p); // the file is named from where the user is
    std::string why = refusal(file, p.host.table.identity, p.host.files.medium());
    if (!why.empty() || !user_write_file(p.host.files, file, text, why)) {
        print_problem(con::shown_text(file) + ": " + why + ".  Nothing was exported.");
        return 1;
    }
    // On standard output the file itself has gone there.
    if (std::string(file) == "-") return 0;
    return print_listing(con::shown_text(file) + ": " + std::to_string(regions) +
                         " regions exported.\n");
}
