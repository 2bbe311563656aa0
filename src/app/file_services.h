// The DOS file services of one run, chosen once from the options at the
// front of its command line: the directory tree the program runs in, or the
// FAT volumes inside the disk image that --image names, entered at --dir.
// main makes them and hands them to the store; nothing below knows which.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "dos/dos_files.h"

// What a command does with the host, by its first word: nothing (the usage
// text, the version, schemes, gallery), only reading it (show, export,
// history, shot), or writing it (everything else).
enum class host_use { none, read, write };
host_use host_use_of(const std::vector<std::string>& words);

// The services for a run that uses the host so (an image is opened to be
// written, or read alone when it cannot be written and the command only
// reads the host); nullptr, with one line in
// `refusal` (without "dovariz: " and the line end), when the image cannot
// be opened or used, or --dir names no directory on it.
std::unique_ptr<dos_files> choose_file_services(const run_options& options, host_use use,
                                                std::string& refusal);

// How a run begins: the options taken off the command line and the
// services chosen; on a mistake or a refusal its line is printed and the
// run ends with `status` (2 for a mistake, 1 for a refusal) before any
// program is made.
struct run_start {
    std::unique_ptr<dos_files> files;
    std::vector<char*> argv; // the program's name and the words after the options
    int status = 0;
};
run_start start_run(int argc, char** argv);
