// Disk images for the tests of the file services inside an image, each with
// QM's directory and VUDIDU.EXE in it, made with Debian's tools (mkfs.fat,
// sfdisk, mtools, qemu-img), which also check them afterwards:
// - a 1.44 MB floppy, FAT12, QM on A: and no AUTOEXEC.BAT;
// - an MBR disk with a FAT16 C:, whose AUTOEXEC.BAT sets PATH to C:\QM;
// - an MBR disk with a FAT16 C: and QM on the FAT32 logical drive D:, which
//   C:'s AUTOEXEC.BAT puts on PATH;
// - the FAT16 disk as a fixed and as a dynamic VHD.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dos_image/image_files.h"
#include "fat_fixture.h"
#include "support/disk_tools.h"
#include "support/program.h"

enum class disk_kind { floppy, fat16, fat32_logical, fixed_vhd, dynamic_vhd };

struct disk_kind_info {
    disk_kind kind;
    const char* name;
};
inline const std::vector<disk_kind_info> every_disk_kind = {
    {disk_kind::floppy, "floppy FAT12"},
    {disk_kind::fat16, "MBR FAT16, C:"},
    {disk_kind::fat32_logical, "MBR FAT32 logical D:"},
    {disk_kind::fixed_vhd, "fixed VHD"},
    {disk_kind::dynamic_vhd, "dynamic VHD"},
};

constexpr uint64_t sector = 512;
constexpr uint64_t disk_bytes = 64 * 1024 * 1024;
// C: on both partitioned disks, and the logical D: (sfdisk's sectors).
const test_partition c_drive = {1, 2048, 16384, "6", "16"};
const test_partition extended = {2, 20480, 90112, "5", ""};
const test_partition d_drive = {5, 22528, 75776, "c", "32"};

inline const char* const path_to_qm_on_c = "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\QM\r\n";
inline const char* const path_to_qm_on_d =
    "@echo off\r\nset path=C:\\DOS\r\nSET PATH=%PATH%;D:\\QM\r\n";

class test_disk {
  public:
    test_disk(const scratch_dir& scratch, disk_kind kind) : scratch_(scratch), kind_(kind) {}

    // Makes the disk with VUDIDU.EXE holding `host` in \QM. False, with the
    // tools' output in `log`, when a tool failed.
    bool make(const std::string& host, std::string& log) {
        const bool vhd = kind_ == disk_kind::fixed_vhd || kind_ == disk_kind::dynamic_vhd;
        const std::string raw = vhd ? scratch_.file("raw.img") : path();
        if (kind_ == disk_kind::floppy) {
            fat_image floppy(scratch_, "disk.img");
            if (!floppy.format("-F 12", 1440)) return false;
        } else {
            std::vector<test_partition> parts = {c_drive};
            if (kind_ == disk_kind::fat32_logical) parts = {c_drive, extended, d_drive};
            if (!make_partitioned_disk(raw, disk_bytes, parts, log)) return false;
        }
        fat_image qm = volume_of(raw, qm_drive());
        if (!qm.mkdir("\\QM") || !qm.put("\\QM\\VUDIDU.EXE", host)) return false;
        if (kind_ != disk_kind::floppy) {
            fat_image c = volume_of(raw, 'C');
            const bool on_d = kind_ == disk_kind::fat32_logical;
            if (!c.mkdir("\\DOS") ||
                !c.put("\\AUTOEXEC.BAT", on_d ? path_to_qm_on_d : path_to_qm_on_c))
                return false;
        }
        if (!vhd) return true;
        const std::string subformat = kind_ == disk_kind::fixed_vhd ? "fixed" : "dynamic";
        return run_tool("qemu-img convert -f raw -O vpc -o subformat=" + subformat +
                            ",force_size=on " + shell_quoted(raw) + " " + shell_quoted(path()),
                        &log);
    }

    std::string path() const {
        const bool vhd = kind_ == disk_kind::fixed_vhd || kind_ == disk_kind::dynamic_vhd;
        return scratch_.file(vhd ? "disk.vhd" : "disk.img");
    }
    char qm_drive() const {
        return kind_ == disk_kind::floppy ? 'A' : kind_ == disk_kind::fat32_logical ? 'D' : 'C';
    }
    std::string qm_dir() const { return std::string(1, qm_drive()) + ":\\QM"; }

    // A drive's volume as Debian's tools see it now; a dynamic VHD is
    // converted to a raw disk for them first.
    fat_image volume(char drive) const {
        std::string raw = path();
        if (kind_ == disk_kind::dynamic_vhd) {
            raw = scratch_.file("seen.img");
            std::remove(raw.c_str());
            EXPECT_TRUE(run_tool("qemu-img convert -f vpc -O raw " + shell_quoted(path()) + " " +
                                 shell_quoted(raw)));
        }
        return volume_of(raw, drive);
    }

    // The clusters of a file on a drive, as the volume's own reading finds them.
    std::vector<uint32_t> clusters_of(char drive, const std::string& dos_path) const {
        const fat_image seen = volume(drive);
        const partition_place at = place_of(drive);
        file_range range(seen.path(), at.offset, at.length);
        auto fat = mounted(range);
        fat_entry entry;
        fat_file file;
        if (!fat || !fat->find(dos_path, entry).ok() || !fat->open(entry, file).ok()) return {};
        return file.clusters;
    }

    std::unique_ptr<image_files> open(image_access access = image_access::read_write) const {
        std::string error;
        auto files = image_files::open(path(), access, error);
        EXPECT_TRUE(files) << error;
        return files;
    }

  private:
    struct partition_place {
        uint64_t offset = 0, length = UINT64_MAX;
    };
    partition_place place_of(char drive) const {
        if (kind_ == disk_kind::floppy) return {};
        const test_partition& p = drive == 'D' ? d_drive : c_drive;
        return {p.start * sector, p.sectors * sector};
    }
    // `raw` must sit in the scratch directory.
    fat_image volume_of(const std::string& raw, char drive) const {
        fat_image image(scratch_, raw.substr(raw.rfind('/') + 1));
        const partition_place at = place_of(drive);
        if (kind_ != disk_kind::floppy) image.at_offset(at.offset, at.length);
        return image;
    }

    const scratch_dir& scratch_;
    disk_kind kind_;
};

// Every test here needs Debian's tools; without them it is skipped.
class dos_image_test : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkfs.fat, fsck.fat and sfdisk live in the system directories.
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        setenv("PATH", (old_path_ + ":/usr/sbin:/sbin").c_str(), 1);
        const std::string missing =
            missing_tool({"mkfs.fat", "fsck.fat", "sfdisk", "mcopy", "mtype", "qemu-img"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed (tools/deps check installs it)";
    }
    // A disk of `kind` with VUDIDU.EXE holding `host`.
    std::unique_ptr<test_disk> made(disk_kind kind, const std::string& host) {
        auto disk = std::make_unique<test_disk>(scratch, kind);
        std::string log;
        EXPECT_TRUE(disk->make(host, log)) << log;
        return disk;
    }
    void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
    scratch_dir scratch;

  private:
    std::string old_path_;
};

// Everything a file holds, read through the services; "<error: reason>" when a step fails.
inline std::string read_whole(image_files& files, const char* name) {
    const int h = files.open_read(name);
    if (h < 0) return "<error: " + files.last_reason() + ">";
    std::string out;
    char buffer[4096];
    for (long got; (got = files.read(h, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    files.close(h);
    return out;
}
