/*
 * Builds disk images by running mtools, mkfs.fat and qemu-img through the shell, then reads them
 * back the same way. make_qm_disk fills a qm_disk with paths and byte offsets, lays out and
 * populates the raw disk, and converts it to a VHD last. The reading functions look only at
 * disk.raw, so for a VHD refresh_raw has to run after the image changes and before they are
 * called. run_shell replaces its output string each time, so a log holds only the last command's
 * output.
 */
#include "support/qm_images.h"

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

#include "support/disk_tools.h"

namespace {

constexpr uint64_t sector = 512;

// The tools' name for the volume: "'disk.raw@@1048576'".
std::string volume_of(const qm_disk& disk) {
    // Offset 0 gets no "@@" suffix, as the floppy's volume is the whole file; sector 2048 gives
    // 2048 * 512 = 1048576.
    return shell_quoted(disk.raw + (disk.volume_offset ? "@@" + std::to_string(disk.volume_offset)
                                                       : std::string()));
}

// The root already ends in a slash: "/" gives "::/VUDIDU.EXE", "/QM" gives "::/QM/VUDIDU.EXE".
std::string in_qm_dir(const qm_disk& disk, const std::string& name) {
    return shell_quoted("::" + disk.qm_dir + (disk.qm_dir == "/" ? "" : "/") + name);
}

// mtools without its checks of the drive's geometry, which test images need not have.
int mtools(const std::string& line, std::string* out = nullptr) {
    return run_shell("MTOOLS_SKIP_CHECK=1 " + line, out);
}

// The offset and length set here must agree with the partition table beside them, since mtools and
// dd later find the volume by these numbers alone.
bool lay_out(const std::string& raw, qm_layout layout, qm_disk& disk, std::string& log) {
    switch (layout) {
    case qm_layout::floppy_fat12:
        disk.volume_offset = 0;
        disk.volume_length = 1440 * 1024;
        disk.qm_dir = "/";
        disk.dos_dir = "A:\\";
        return make_empty_file(raw, disk.volume_length) &&
               run_shell("mkfs.fat -F 12 " + shell_quoted(raw), &log) == 0;
    case qm_layout::mbr_fat16:
        disk.volume_offset = 2048 * sector;
        // 2048 + 63488 = 65536 sectors, exactly the 32 MiB of the image.
        disk.volume_length = 63488 * sector;
        disk.qm_dir = "/QM";
        disk.dos_dir = "C:\\QM";
        return make_partitioned_disk(raw, 32u << 20, {{1, 2048, 63488, "6", "16"}}, log);
    case qm_layout::logical_fat32:
        // The logical partition lies inside the extended one: 24576 + 90000 = 114576, below its
        // end at 22528 + 100000 = 122528. The image has 131072 sectors.
        disk.volume_offset = 24576 * sector;
        disk.volume_length = 90000 * sector;
        disk.qm_dir = "/QM";
        disk.dos_dir = "D:\\QM";
        disk.dir_option = "D:\\QM";
        return make_partitioned_disk(raw, 64u << 20,
                                     {{1, 2048, 20480, "6", "16"},
                                      {2, 22528, 100000, "5", ""},
                                      {5, 24576, 90000, "c", "32"}},
                                     log);
    }
    return false;
}

// AUTOEXEC.BAT on C: with QM's directory on its PATH.
bool put_autoexec(const std::string& dir, const qm_disk& disk, uint64_t c_offset,
                  std::string& log) {
    const std::string local = dir + "/autoexec.bat";
    if (FILE* f = std::fopen(local.c_str(), "wb")) {
        std::fputs("@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\QM\r\n", f);
        std::fclose(f);
    } else {
        return false;
    }
    // C: is addressed by its own offset, not the disk's volume_offset, which in logical_fat32
    // points at D:.
    const std::string volume = shell_quoted(disk.raw + "@@" + std::to_string(c_offset));
    return mtools("mcopy -i " + volume + " " + shell_quoted(local) + " ::/AUTOEXEC.BAT", &log) ==
               0 &&
           mtools("mmd -i " + volume + " ::/DOS", &log) == 0;
}

} // namespace

const char* layout_name(qm_layout layout) {
    switch (layout) {
    case qm_layout::floppy_fat12:
        return "floppy_fat12";
    case qm_layout::mbr_fat16:
        return "mbr_fat16";
    case qm_layout::logical_fat32:
        return "logical_fat32";
    }
    return "";
}

const char* container_name(qm_container container) {
    switch (container) {
    case qm_container::raw:
        return "raw";
    case qm_container::fixed_vhd:
        return "fixed_vhd";
    case qm_container::dynamic_vhd:
        return "dynamic_vhd";
    }
    return "";
}

// The parentheses make the redirections cover the whole line, while one inside it, such as
// disk_file's, still wins. With input from /dev/null, a tool that asks a question meets end of
// file instead of waiting. `out` is left untouched when popen fails.
int run_shell(const std::string& line, std::string* out) {
    FILE* pipe = popen(
        ("PATH=\"$PATH:/usr/sbin:/sbin\"; export PATH; (" + line + ") </dev/null 2>&1").c_str(),
        "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    // Reads to end of file before pclose, so that a long output cannot block the command on a full
    // pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool make_qm_disk(const std::string& dir, const std::string& name, qm_layout layout,
                  qm_container container, const std::string& host_file,
                  const std::vector<std::string>& extra, qm_disk& disk, std::string& log) {
    disk = {};
    disk.container = container;
    disk.image = dir + "/" + name;
    disk.raw = container == qm_container::raw ? disk.image : disk.image + ".raw";
    if (!lay_out(disk.raw, layout, disk, log)) return false;
    const std::string volume = volume_of(disk);
    if (disk.qm_dir != "/" &&
        mtools("mmd -i " + volume + " " + shell_quoted("::" + disk.qm_dir), &log) != 0)
        return false;
    if (mtools("mcopy -m -i " + volume + " " + shell_quoted(host_file) + " " +
                   in_qm_dir(disk, "VUDIDU.EXE"),
               &log) != 0)
        return false;
    for (const std::string& file : extra) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        const std::string base = file.substr(file.rfind('/') + 1);
        if (mtools("mcopy -m -i " + volume + " " + shell_quoted(file) + " " + in_qm_dir(disk, base),
                   &log) != 0)
            return false;
    }
    // Sector 2048 is where C: starts in both partitioned layouts.
    if (layout != qm_layout::floppy_fat12 && !put_autoexec(dir, disk, 2048 * sector, log))
        return false;
    if (container == qm_container::raw) return true;
    const std::string subformat = container == qm_container::fixed_vhd ? "fixed" : "dynamic";
    // Comes after all the copying, as the VHD takes what the raw disk holds at this moment.
    // force_size keeps the disk's exact size, which the vpc format would otherwise round to a
    // drive geometry.
    return run_shell("qemu-img convert -f raw -O vpc -o subformat=" + subformat +
                         ",force_size=on " + shell_quoted(disk.raw) + " " +
                         shell_quoted(disk.image),
                     &log) == 0;
}

bool refresh_raw(const qm_disk& disk, std::string& log) {
    if (disk.container == qm_container::raw) return true;
    return run_shell("qemu-img convert -f vpc -O raw " + shell_quoted(disk.image) + " " +
                         shell_quoted(disk.raw),
                     &log) == 0;
}

std::string disk_file(const qm_disk& disk, const std::string& name) {
    std::string out;
    // Standard error apart: mtype's complaints are not the file's bytes.
    const int status =
        mtools("mtype -i " + volume_of(disk) + " " + in_qm_dir(disk, name) + " 2>/dev/null", &out);
    return status == 0 ? out : "<missing>";
}

std::string disk_entry_line(const qm_disk& disk, const std::string& name) {
    std::string listing;
    if (mtools("mdir -i " + volume_of(disk) + " " + in_qm_dir(disk, name), &listing) != 0)
        return "";
    // mdir prints the stem and the extension in separate columns, so "VUDIDU.EXE" is sought as a
    // line starting with "VUDIDU ". The space keeps a longer stem from matching.
    const size_t dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(stem + " ", 0) == 0) return line;
    return "";
}

std::string fsck_complaints(const qm_disk& disk) {
    std::string examined = disk.raw;
    std::string out;
    // fsck.fat takes a file that starts with the volume, so a partition is first copied out to a
    // ".part" file, removed again after the check. For mbr_fat16 that is skip=2048 count=63488.
    if (disk.volume_offset != 0) {
        examined = disk.raw + ".part";
        if (run_shell("dd status=none bs=512 skip=" + std::to_string(disk.volume_offset / sector) +
                          " count=" + std::to_string(disk.volume_length / sector) +
                          " if=" + shell_quoted(disk.raw) + " of=" + shell_quoted(examined),
                      &out) != 0)
            return "the volume could not be copied out: " + out;
    }
    const int status = run_shell("fsck.fat -n " + shell_quoted(examined), &out);
    if (disk.volume_offset != 0) std::remove(examined.c_str());
    // Clean: the version line and the summary line, nothing between.
    size_t lines = 0;
    for (char c : out)
        lines += c == '\n';
    // A third line counts as a complaint even when the status is 0. A failure without output gets
    // a text of its own, because "" tells the caller that nothing was found.
    if (status == 0 && lines <= 2) return "";
    return out.empty() ? "fsck.fat failed" : out;
}
