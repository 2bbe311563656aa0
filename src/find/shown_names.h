// How the program's lines name the files that the file services reach: in
// the directory tree a file is its native path ("/home/me/qm/VUDIDU.EXE");
// inside a disk image it is the DOS path and the image that holds it
// ("C:\QM\VUDIDU.EXE in dos.img"). What comes from outside (names, the
// image's path) is shown with its control bytes escaped.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_files.h"

// True when the services reach the files of a disk image.
inline bool inside_image(const dos_files& files) {
    return !files.medium().empty();
}
// The file a DOS name stands for; a name that does not resolve as it is.
std::string shown_file(dos_files& files, const char* name);
// The directory a DOS name is in: the current directory for a bare name.
std::string shown_directory(dos_files& files, const char* name);
// A DOS path with each of its parts escaped and its backslashes kept as
// they are: they are the separators, not bytes of a name.
std::string shown_dos_path(std::string_view path);
// The directory part of a resolved path, the root keeping its separator
// ("/", "C:\"); "." when the path has none.
std::string directory_part(const std::string& path, char separator);
