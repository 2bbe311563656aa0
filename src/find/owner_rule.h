// Which files beside the host the program takes for its own. It makes them
// as the user who runs it, so a file of its names that belongs to somebody
// else, or a link, was left by another hand: in a shared directory another
// user can plant either. Such a file is never read, replaced or removed.
#pragma once

#include "dos/dos.h"
#include "find/find.h"
#include "find/store.h"

// A file the program left is owned by whoever ran it: the user running now,
// or one who could write the host (its owner).
bool owned_by_a_writer(dos_files& files, const dos_identity& file, const dos_identity& host);

// An entry at `name` (a file, a link, anything) that belongs to another user
// than those: one the program leaves as it is.
bool strangers_entry(dos_files& files, const char* name, const dos_identity& host);

// How one of the program's own files was found when opened for reading.
enum class own_file_found {
    opened,     // a plain file of the user or the host's owner, now open
    none,       // there is no entry of that name (errno says so)
    link,       // a link, which is never followed
    not_plain,  // a directory, a device, a FIFO (errno says which)
    strangers,  // another user's
    unreadable, // it could not be looked at or opened (the cause is noted)
};

// Opens the program's own file `name` beside the host `host` into `file`,
// when it is a plain file owned by a writer; the file opened is checked to be
// the entry looked at, so that a link put in its place meanwhile is not
// followed either. The services are those `file` is kept with.
own_file_found open_own_file(store_log& log, const char* name, const dos_identity& host,
                             host_file& file);
