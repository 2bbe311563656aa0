#include "find/owner_rule.h"

#include <cerrno>
#include <string>

bool owned_by_a_writer(dos_files& files, const dos_identity& file, const dos_identity& host) {
    return file.owner == files.user() || file.owner == host.owner;
}

bool strangers_entry(dos_files& files, const char* name, const dos_identity& host) {
    dos_identity entry;
    return files.entry(name, &entry) == 0 && !owned_by_a_writer(files, entry, host);
}

namespace {

own_file_found unreadable(store_log& log, const char* step, const char* name) {
    log.note_cause((std::string(step) + name).c_str());
    return own_file_found::unreadable;
}

} // namespace

own_file_found open_own_file(store_log& log, const char* name, const dos_identity& host,
                             host_file& file) {
    // Another write may replace the file between the look and the open: the
    // look is taken again then.
    dos_files& files = file.files();
    for (int attempt = 0; attempt < 3; ++attempt) {
        file.reset(-1);
        dos_identity entry;
        errno = 0;
        if (files.entry(name, &entry) != 0) {
            // Only a name that is not there is no file: an error is not taken
            // for one, so that nothing is made anew over a file not seen.
            if (errno == ENOENT || errno == ENOTDIR) return own_file_found::none;
            return unreadable(log, "Looking at ", name);
        }
        if (!owned_by_a_writer(files, entry, host)) return own_file_found::strangers;
        if (entry.symlink) return own_file_found::link;
        if (!entry.regular) {
            errno = entry.directory ? EISDIR : dos_not_regular;
            return own_file_found::not_plain;
        }
        file.reset(files.open_read(name));
        if (!file.ok()) return unreadable(log, "Opening ", name);
        dos_identity opened;
        if (files.identify(file.get(), &opened) != 0) {
            file.reset(-1);
            return unreadable(log, "Looking at ", name);
        }
        if (opened.same_file(entry)) return own_file_found::opened;
    }
    file.reset(-1);
    log.note_cause_text(std::string("dovariz: ") + name + " changed while it was opened.\n");
    return own_file_found::unreadable;
}
