// The options that come before the keyword or verb and say where the host
// is: `--image DISK` (or `--image=DISK`), a disk image to work inside, and
// `--dir DOSDIR`, the directory in it to start in. Without them the program
// works in the directory tree it runs in, as always.
#pragma once

#include <string>
#include <vector>

struct run_options {
    std::string image; // the image's native path, "" for none
    std::string dir;   // the DOS directory to start in, "" for the drive's root
    bool has_image() const { return !image.empty(); }
};

// The options taken off the front of the words (the command line without the
// program's name): how many words they took, so that the words from there on
// are the keyword or verb as before. A mistake in them (an option without
// its word, one given twice, --dir without --image) leaves its line in
// `mistake` (without "dovariz: " and the line end); "" when there is none.
size_t take_run_options(const std::vector<std::string>& words, run_options& options,
                        std::string& mistake);

// The option names, for the line of an unknown option.
inline constexpr const char* image_option = "--image";
inline constexpr const char* dir_option = "--dir";
