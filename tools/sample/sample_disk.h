// Sample disk images, for trying the program on QM inside an emulator's
// disk: a hard disk with one FAT16 partition, which DOS makes C:, or a
// 1.44 MB FAT12 floppy, which is A:. Either holds the sample host as
// \QM\VUDIDU.EXE, dated as the host is, and an AUTOEXEC.BAT whose PATH
// leads there; the hard disk also has a \DOS directory. Every value in
// them is fixed (no time, no random serial), so that the same options
// give the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "disk/byte_range.h"
#include "sample/sample_host.h"

struct sample_disk {
    bool floppy = false;
    sample_host host;
};

// 'A' for the floppy, 'C' for the hard disk.
char sample_disk_drive(const sample_disk& sample);
// The bytes of its AUTOEXEC.BAT, with DOS's line ends.
std::string sample_autoexec(const sample_disk& sample);
// The size of the image.
uint64_t sample_disk_bytes(const sample_disk& sample);

// Lays the disk out in `disk`, which holds sample_disk_bytes() bytes that
// read as zeros. False, with a line in `error`, when that fails.
bool lay_out_sample_disk(byte_range& disk, const sample_disk& sample, std::string& error);
// Makes the image as a new regular file at `path` (never through a link,
// nor over anything already there), flushed before it is closed. False,
// with a line in `error` that names the path as given, when it is not made;
// no file is then left behind.
bool write_sample_disk(const std::string& path, const sample_disk& sample, std::string& error);
