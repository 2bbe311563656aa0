// Files the user names on the command line (a scheme file to read or write),
// by their native path relative to the user's own working directory, or "-"
// for standard input and output. Unlike the program's files beside the host,
// their names are not DOS names.
#pragma once

#include <cstddef>
#include <string>

#include "dos/dos_files.h"

// Reads the whole file, at most `limit` bytes. 0 read; 1 it cannot be read
// (`why` says why); 2 it is larger than `limit`. Only a regular file is read,
// and opening it never waits: a FIFO or a device is refused, as a directory
// is. Standard input is read whatever it is (a pipe, a terminal).
int user_read_file(const std::string& path, std::size_t limit, std::string& text, std::string& why);

// The entry at `path`, links not followed: true and `id` filled when there is one.
bool user_entry(const std::string& path, dos_identity& id);
// The file `path` leads to, links followed: true and `id` filled when there is one.
bool user_target(const std::string& path, dos_identity& id);

// Writes `text` as the file's whole content: a new file beside it, flushed
// and renamed over it, so that a failure leaves the file as it was. An
// existing file keeps its permission bits, its owner and its group; one whose
// owner and group cannot be kept (another user's, for anyone but root) is
// not replaced. A link, a directory or anything else that is not a regular
// file at `path` is never written (nor through), and nothing is opened that
// could wait.
// `services` are the run's file services, told when the write may change a
// directory they know. True written; false not (`why` says why; the file is
// as it was).
bool user_write_file(dos_files& services, const std::string& path, const std::string& text,
                     std::string& why);
