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

// A sparse file of `bytes` zeros.
bool make_empty_file(const std::string& path, uint64_t bytes);
// Overwrites bytes of a file in place.
bool patch_file(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);
// A VHD's checksum field set right after a patch: the footer at `at` (512
// bytes, checksum at 64) or the dynamic header (1024 bytes, checksum at 36).
bool fix_vhd_checksum(const std::string& path, uint64_t at, bool header);
