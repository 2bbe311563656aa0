// Disk images that hold a QM installation, for the end-to-end tests and the
// image bench: made, read and checked only with Debian's own tools
// (mkfs.fat, sfdisk, mcopy, mtype, mdir, fsck.fat, qemu-img), which see the
// images independently of the program under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where QM lies on the disk.
enum class qm_layout {
    floppy_fat12, // a 1.44 MB floppy without a partition table: A:\VUDIDU.EXE
    mbr_fat16,    // an MBR disk, FAT16 C:, C:\QM\VUDIDU.EXE on AUTOEXEC.BAT's PATH
    logical_fat32 // FAT16 C: and a FAT32 logical D: in the extended partition, D:\QM
};
// How the disk is stored in the image file.
enum class qm_container { raw, fixed_vhd, dynamic_vhd };

// The tools' names for them, for test names and messages.
const char* layout_name(qm_layout layout);
const char* container_name(qm_container container);

struct qm_disk {
    std::string image; // the file the program is given
    std::string raw;   // the disk as raw bytes, for the tools (the image, for raw)
    qm_container container = qm_container::raw;
    uint64_t volume_offset = 0; // QM's volume in the raw disk, in bytes
    uint64_t volume_length = 0;
    std::string qm_dir;     // QM's directory on that volume for mtools: "/" or "/QM"
    std::string dos_dir;    // and as DOS names it: "A:\", "C:\QM", "D:\QM"
    std::string dir_option; // what --dir must say for the host to be found, or ""
};

// Makes `disk` in `dir` as `name`: the volume formatted, QM's directory with
// `host` (given the modification time of `host_file`, a native file holding
// the same bytes), AUTOEXEC.BAT where the layout has one, and `extra` files
// (native paths) beside the host. False, with the tools' output in `log`.
bool make_qm_disk(const std::string& dir, const std::string& name, qm_layout layout,
                  qm_container container, const std::string& host_file,
                  const std::vector<std::string>& extra, qm_disk& disk, std::string& log);

// Reads the image again into `disk.raw` (a VHD is converted; a raw image is
// itself). False, with qemu-img's output in `log`.
bool refresh_raw(const qm_disk& disk, std::string& log);

// mtype's bytes of a file in QM's directory ("<missing>" when it cannot read
// it), from the raw disk as refresh_raw left it.
std::string disk_file(const qm_disk& disk, const std::string& name);
// mdir's line for a file in QM's directory (name, size, date, time), or "".
std::string disk_entry_line(const qm_disk& disk, const std::string& name);
// fsck.fat -n's report on QM's volume; "" when it finds nothing to mend.
std::string fsck_complaints(const qm_disk& disk);
// Runs a command line with the system directories on PATH, its output
// (both streams) in `out`; the exit status, or -1.
int run_shell(const std::string& line, std::string* out = nullptr);
