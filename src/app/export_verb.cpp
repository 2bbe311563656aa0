// `dovariz export FILE`: every region of the host as a scheme file.
#include <string>

#include "app/app.h"
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/scheme_file.h"
#include "colour/scheme_names.h"
#include "console/shown_text.h"
#include "dos/dos.h"
#include "dos/user_files.h"
#include "host/colour_block.h"

namespace {

// Where the host was found, as a DOS path: its directory is current now.
std::string host_path() {
    std::string dir;
    if (dos_getcurdir(0, dir) != 0) return "VUDIDU.EXE";
    const std::string drive(1, static_cast<char>('A' + dos_getdisk()));
    return drive + ":\\" + dir + (dir.empty() ? "" : "\\") + "VUDIDU.EXE";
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
    header.description = "The colours of " + host_path();
    const std::string text = scheme_file_text(header, block, regions);

    set_path(p); // the file is named from where the user is
    std::string why;
    if (!user_write_file(file, text, why)) {
        print_problem(con::shown_text(file) + ": " + why + ".  Nothing was exported.");
        return 1;
    }
    return 0;
}
