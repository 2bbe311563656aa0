// Replacing a file of the program's own beside the host in one step, never
// writing through a link or another entry that happens to carry its name.
#include <cerrno>
#include <string>

#include "durable/durable.h"

namespace {

// Makes room for a fresh file at `name`: whatever entry is there (a file, a
// link, which is removed without touching its target) goes; a directory
// stays and fails.
bool clear_entry(dos_files& files, const char* name) {
    dos_identity entry;
    if (files.entry(name, &entry) != 0) return true; // nothing there
    return !entry.directory && files.unlink(name) == 0;
}

// Notes the step named by `what` and `name` as the cause of a failure.
void cause(store_log& log, const char* what, const char* name) {
    log.note_cause((std::string(what) + name).c_str());
}

} // namespace

replace_result replace_file(dos_files& files, store_log& log, const char* name,
                            const char* temporary, int mode,
                            const std::function<bool(int handle)>& fill) {
    dos_identity entry;
    if (files.entry(name, &entry) == 0 && entry.directory) return replace_result::blocked;
    // A temporary file of this name is ours, left by a run that was killed:
    // it goes, and the file is made again. Only then is the entry looked at.
    int handle = files.create_new(temporary, mode);
    if (handle < 0 && errno == EEXIST) {
        if (!clear_entry(files, temporary)) {
            cause(log, "Removing ", temporary);
            return replace_result::blocked;
        }
        handle = files.create_new(temporary, mode);
    }
    host_file file(files, handle);
    if (!file.ok()) {
        cause(log, "Creating ", temporary);
        return replace_result::blocked;
    }
    bool written = fill(file.get());
    if (!written) cause(log, "Writing ", temporary);
    if (written && files.fsync(file.get()) != 0) {
        cause(log, "Flushing ", temporary);
        written = false;
    }
    if (file.close() != 0 && written) {
        cause(log, "Closing ", temporary);
        written = false;
    }
    if (!written) {
        files.unlink(temporary);
        return replace_result::not_written;
    }
    if (files.rename(temporary, name) != 0) {
        log.note_cause((std::string("Renaming ") + temporary + " to " + name).c_str());
        files.unlink(temporary);
        return replace_result::not_renamed;
    }
    if (files.fsync_dir() != 0) {
        log.note_cause("Flushing the directory of VUDIDU.EXE");
        return replace_result::unconfirmed;
    }
    return replace_result::done;
}
