/*
 * Tells on standard error why the host could not be used. A failed read is explained by searching
 * for the host again, which separates a host that is nowhere from one that is found but unusable;
 * a host that is too old is explained by the date in its directory entry.
 */
#include "app/failure_causes.h"

#include <cstdio>
#include <string>

#include "find/shown_names.h"
#include "host/host.h"

namespace {

void print_cause(const std::string& line) {
    std::fputs(("dovariz: " + line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void explain_read_failure(host_store& store) {
    // A reference, so the name printed at the end is the one the table holds after the search
    // below.
    const host_table& table = store.table;
    if (failed(find_vudidu(store))) {
        const std::string here = shown_directory(store.files, "VUDIDU.EXE");
        if (inside_image(store.files))
            print_cause("no VUDIDU.EXE in the current directory (" + here +
                        ") or in a directory on the PATH that the image's AUTOEXEC.BAT sets; "
                        "name QM's directory with --dir, such as --dir 'C:\\QM'.");
        else
            print_cause("no VUDIDU.EXE in the current directory (" + here +
                        ") or in a directory on PATH; run dovariz in QM's directory, or put that "
                        "directory on PATH.");
        return;
    }
    // A leftover write that stopped the read says so in lines of its own.
    if (!store.last_write().notes.empty()) return;
    print_cause(shown_file(store.files, table.entry.name) +
                " was found, but it could not be read or holds no QM colour table.");
}

void explain_version_failure(const host_store& store) {
    const dos_dirent& info = store.table.entry;
    char date[16];
    // The date packs years since 1980, month and day into 7, 4 and 5 bits: 6757 gives 13, 3 and 5,
    // shown as 1993-03-05.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1980 + (info.date >> 9),
                  (info.date >> 5) & 15, info.date & 31);
    print_cause(shown_file(store.files, info.name) + " is dated " + date +
                ", so it is a QM older than version 3.0; run dovariz in the directory of "
                "QM 3.0 or later.");
}
