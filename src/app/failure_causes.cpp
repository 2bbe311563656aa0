#include "app/failure_causes.h"

#include <cstdio>
#include <string>

#include "console/shown_text.h"
#include "dos/dos_files.h"
#include "host/host.h"

namespace {

// The native path of a name in the current directory.
std::string native_here(dos_files& files, const char* name) {
    std::string native;
    if (!files.resolve(name, native)) return name;
    return native;
}

// The same as a line shows it: the directories' names are the user's.
std::string shown_here(dos_files& files, const char* name) {
    return con::shown_text(native_here(files, name));
}

std::string native_current_dir(dos_files& files) {
    std::string file = native_here(files, "VUDIDU.EXE");
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

void print_cause(const std::string& line) {
    std::fputs(("dovariz: " + line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void explain_read_failure(host_store& store) {
    const host_table& table = store.table;
    if (failed(find_vudidu(store))) {
        print_cause("no VUDIDU.EXE in the current directory (" +
                    con::shown_text(native_current_dir(store.files)) +
                    ") or in a directory on PATH; run dovariz in QM's directory, or put that "
                    "directory on PATH.");
        return;
    }
    // A leftover write that stopped the read says so in lines of its own.
    if (!store.last_write().notes.empty()) return;
    print_cause(shown_here(store.files, table.entry.name) +
                " was found, but it could not be read or holds no QM colour table.");
}

void explain_version_failure(const host_store& store) {
    const dos_dirent& info = store.table.entry;
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1980 + (info.date >> 9),
                  (info.date >> 5) & 15, info.date & 31);
    print_cause(shown_here(store.files, info.name) + " is dated " + date +
                ", so it is a QM older than version 3.0; run dovariz in the directory of "
                "QM 3.0 or later.");
}
