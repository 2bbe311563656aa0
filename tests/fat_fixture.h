// Images for the FAT volume tests: made with mkfs.fat and filled with mtools
// in a scratch directory, reached through a byte range over the image file
// (or over a partition of it) or over bytes in memory; and the same tools
// asked afterwards what is on the image.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "disk/byte_range.h"
#include "fat/fat_volume.h"
#include "support/disk_tools.h"
#include "support/program.h"

struct command_result {
    int status = -1;
    std::string out; // standard output and standard error
};

// Runs a shell command line, its output collected. mkfs.fat, fsck.fat and
// sfdisk live in the system directories, which a user's PATH may leave out.
inline command_result run_command(const std::string& line) {
    command_result result;
    FILE* pipe = popen(("PATH=\"$PATH:/usr/sbin:/sbin\"; " + line + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The whole of a file in one sized read (byte by byte through a stream costs
// milliseconds per MiB, which a check after every state adds up).
inline std::vector<uint8_t> file_bytes(const std::string& path) {
    return read_file(path);
}

// A byte range over `length` bytes of a file from `base` on: a whole image,
// or one partition of it.
class file_range : public byte_range {
  public:
    file_range(const std::string& path, uint64_t base = 0, uint64_t length = UINT64_MAX)
        : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)), base_(base) {
        struct stat st {};
        if (fd_ >= 0 && fstat(fd_, &st) == 0)
            length_ = std::min<uint64_t>(length, static_cast<uint64_t>(st.st_size) - base);
    }
    ~file_range() override {
        if (fd_ >= 0) ::close(fd_);
    }
    file_range(const file_range&) = delete;
    file_range& operator=(const file_range&) = delete;
    uint64_t size() const override { return length_; }
    bool read(uint64_t offset, void* buffer, std::size_t length) override {
        if (offset > length_ || length > length_ - offset) return false;
        return pread(fd_, buffer, length, static_cast<off_t>(base_ + offset)) ==
               static_cast<ssize_t>(length);
    }
    bool write(uint64_t offset, const void* buffer, std::size_t length) override {
        if (offset > length_ || length > length_ - offset) return false;
        return pwrite(fd_, buffer, length, static_cast<off_t>(base_ + offset)) ==
               static_cast<ssize_t>(length);
    }
    bool flush() override { return fsync(fd_) == 0; }

  private:
    int fd_;
    uint64_t base_;
    uint64_t length_ = 0;
};

// A byte range over bytes in memory, counting the writes made to it.
class memory_range : public byte_range {
  public:
    explicit memory_range(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, void* buffer, std::size_t length) override {
        if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
        std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }
    bool write(uint64_t offset, const void* buffer, std::size_t length) override {
        if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
        std::memcpy(bytes_.data() + offset, buffer, length);
        ++writes;
        return true;
    }
    bool flush() override { return true; }
    std::vector<uint8_t>& bytes() { return bytes_; }
    int writes = 0;

  private:
    std::vector<uint8_t> bytes_;
};

// Deterministic bytes of a given length, different for each seed.
inline std::string pattern(std::size_t length, unsigned seed) {
    std::string out(length, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return out;
}

// An image in the scratch directory, and the tools run on it.
class fat_image {
  public:
    fat_image(const scratch_dir& scratch, const std::string& name) : path_(scratch.file(name)) {}
    const std::string& path() const { return path_; }
    // mkfs.fat -C with these options and this many KiB.
    bool format(const std::string& options, unsigned kib) const {
        return run_command("mkfs.fat -C " + options + " " + shell_quoted(path_) + " " +
                           std::to_string(kib))
                   .status == 0;
    }
    // mtools' name for a DOS path on this image: "::/QM/VUDIDU.EXE".
    std::string target(const std::string& dos) const {
        std::string unix_path = dos;
        for (auto& c : unix_path)
            if (c == '\\') c = '/';
        return shell_quoted(path_ + offset_) + " " + shell_quoted("::" + unix_path);
    }
    bool mkdir(const std::string& dos) const { return tool("mmd -i " + target(dos)).status == 0; }
    bool put(const std::string& dos, const std::string& bytes) const {
        const std::string local = path_ + ".put";
        std::ofstream(local, std::ios::binary) << bytes;
        const bool ok = tool("mcopy -o -i " + shell_quoted(path_ + offset_) + " " +
                             shell_quoted(local) + " " + shell_quoted("::" + slashes(dos)))
                            .status == 0;
        std::remove(local.c_str());
        return ok;
    }
    // What mtype reads of the file; "<missing>" when it cannot read it.
    std::string type(const std::string& dos) const {
        command_result r = tool("mtype -i " + target(dos) + " 2>/dev/null");
        return r.status == 0 ? r.out : "<missing>";
    }
    std::string dir(const std::string& dos) const { return tool("mdir -i " + target(dos)).out; }
    // fsck.fat -n's report; empty when it finds nothing to mend.
    // A partition is copied out for it first.
    std::string fsck_complaints() const {
        std::string examined = path_;
        if (offset_bytes_ != 0) {
            examined = path_ + ".part";
            if (!copy_out(examined)) return "the partition could not be copied out";
        }
        command_result r = run_command("fsck.fat -n " + shell_quoted(examined));
        if (r.status == 0 && r.out.find("\n", r.out.find('\n') + 1) == r.out.size() - 1) return "";
        return r.out.empty() ? "fsck.fat failed" : r.out;
    }
    // Further tools read the volume at this byte offset of the image.
    void at_offset(uint64_t offset, uint64_t length) {
        offset_ = "@@" + std::to_string(offset);
        offset_bytes_ = offset;
        length_bytes_ = length;
    }

  private:
    // The partition's bytes into a file of their own, copied by the kernel
    // over the last copy (a check after every state of a test adds the
    // copies up, and a file emptied and written again is flushed on close).
    bool copy_out(const std::string& to) const {
        const int from_fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        const int to_fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        loff_t at = static_cast<loff_t>(offset_bytes_);
        uint64_t left = length_bytes_;
        while (from_fd >= 0 && to_fd >= 0 && left > 0) {
            const ssize_t moved =
                copy_file_range(from_fd, &at, to_fd, nullptr,
                                static_cast<size_t>(std::min<uint64_t>(left, 1 << 30)), 0);
            if (moved <= 0) break;
            left -= static_cast<uint64_t>(moved);
        }
        const bool sized = to_fd >= 0 && ftruncate(to_fd, static_cast<off_t>(length_bytes_)) == 0;
        if (from_fd >= 0) ::close(from_fd);
        if (to_fd >= 0) ::close(to_fd);
        return left == 0 && sized;
    }
    static std::string slashes(std::string dos) {
        for (auto& c : dos)
            if (c == '\\') c = '/';
        return dos;
    }
    static command_result tool(const std::string& line) {
        return run_command("MTOOLS_SKIP_CHECK=1 " + line);
    }
    std::string path_;
    std::string offset_;
    uint64_t offset_bytes_ = 0, length_bytes_ = 0;
};

inline std::unique_ptr<fat_volume> mounted(byte_range& range) {
    fat_result result;
    auto volume = fat_volume::mount(range, result);
    EXPECT_TRUE(volume) << result.reason;
    return volume;
}

// The whole contents of a file through the volume; "<error: reason>" on failure.
inline std::string read_all(fat_volume& volume, const std::string& path) {
    fat_entry entry;
    fat_file file;
    if (auto r = volume.find(path, entry); !r.ok()) return "<error: " + r.reason + ">";
    if (auto r = volume.open(entry, file); !r.ok()) return "<error: " + r.reason + ">";
    std::string out(entry.size, '\0');
    std::size_t got = 0;
    if (auto r = volume.read(file, 0, out.data(), out.size(), got); !r.ok())
        return "<error: " + r.reason + ">";
    out.resize(got);
    return out;
}
