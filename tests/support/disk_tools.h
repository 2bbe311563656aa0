// Disk images for the tests, made and checked with Debian's own tools
// (sfdisk, mkfs.fat, qemu-img), which see the images independently of the
// code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `text` in single quotes for the shell.
std::string shell_quoted(const std::string& text);
// Runs `command` with /bin/sh, standard input empty; true when it exits 0.
// What it printed (both streams) goes to `output` when given.
bool run_tool(const std::string& command, std::string* output = nullptr);
// The first of `commands` that is not installed, or "" when all are.
std::string missing_tool(const std::vector<std::string>& commands);

// One partition of a test disk, as sfdisk is told it.
struct test_partition {
    int number;              // 1-4 primary, 5 on logical (the order sfdisk numbers them)
    uint64_t start, sectors; // 512-byte sectors
    const char* type;        // sfdisk's type, hexadecimal
    const char* fat;         // mkfs.fat's -F (12, 16, 32), or "" to leave it unformatted
};
// A sparse disk of `bytes` with these partitions, each FAT one formatted
// with mkfs.fat at its offset. False, with the tools' output in `log`, on failure.
bool make_partitioned_disk(const std::string& path, uint64_t bytes,
                           const std::vector<test_partition>& parts, std::string& log);

// A sparse file of `bytes` zeros.
bool make_empty_file(const std::string& path, uint64_t bytes);
// Overwrites bytes of a file in place.
bool patch_file(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);
// A VHD's checksum field set right after a patch: the footer at `at` (512
// bytes, checksum at 64) or the dynamic header (1024 bytes, checksum at 36).
bool fix_vhd_checksum(const std::string& path, uint64_t at, bool header);
