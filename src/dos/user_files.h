// Files the user names on the command line (a scheme file to read or write),
// by their native path relative to the user's own working directory, or "-"
// for standard input and output. Unlike the program's files beside the host,
// their names are not DOS names.
#pragma once

#include <cstddef>
#include <string>

// Reads the whole file, at most `limit` bytes. 0 read; 1 it cannot be read
// (`why` says why); 2 it is larger than `limit`.
int user_read_file(const std::string& path, std::size_t limit, std::string& text, std::string& why);

// Writes `text` as the file's whole content: a new file beside it, flushed
// and renamed over it, so that a failure leaves the file as it was. An
// existing file keeps its permission bits. A link, a directory or anything
// else that is not a regular file at `path` is never written (nor through).
// True written; false not (`why` says why; the file is as it was).
bool user_write_file(const std::string& path, const std::string& text, std::string& why);
