// `dovariz export FILE`: every region of the host as a scheme file.
#include <string>

#include "app/app.h"
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/scheme_file.h"
#include "colour/scheme_names.h"
#include "console/outside_text.h"
#include "dos/dos.h"
#include "dos/user_files.h"
#include "host/colour_block.h"

namespace {

// Where the host was found, as the user knows it (its native path): its
// directory is current now.
std::string host_path() {
    std::string native;
    return dos_resolve("VUDIDU.EXE", native) ? native : "VUDIDU.EXE";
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
        print_problem(std::string(file) + ": " + why + ".  Nothing was exported.");
        return 1;
    }
    // On standard output the file itself has gone there.
    if (std::string(file) == "-") return 0;
    return print_listing(con::escape_control_bytes(file) + ": " + std::to_string(regions) +
                         " regions exported.\n");
}
