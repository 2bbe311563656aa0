/*
 * Builds a sample disk image in a new file, or lays the same contents into a byte_range the caller
 * supplies. Control runs from write_sample_disk, which creates and sizes the file and wraps its
 * descriptor in new_file_range, to lay_out_sample_disk, which partitions the hard disk or takes
 * the floppy whole and formats the volume, and then to fill_volume, which mounts it and adds the
 * files. The order is fixed, since the mount needs what the format wrote. Errors travel up in one
 * string, and write_sample_disk puts the path before them.
 */
#include "sample/sample_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "disk/byte_window.h"
#include "disk/partition_writer.h"
#include "fat/fat_volume.h"
#include "fat/format.h"

namespace {

constexpr uint64_t mib = 1024 * 1024;
constexpr uint64_t hard_disk_bytes = 40 * mib;
constexpr uint64_t partition_start = 2048; // sectors, where partitioning tools put it today
constexpr uint32_t disk_id = 0x44565A31, volume_serial = 0x19930514;
constexpr const char* volume_label = "QM SAMPLE";

// Packs a date and time into FAT's two 16-bit words: 7 bits of years since 1980, 4 of month and 5
// of day, then 5 of hour, 6 of minute and 5 of two-second steps. 14 May 1993 at 15:22:00 gives
// 0x1AAE and 0x7AC0. An odd second is rounded down, and the year must lie in 1980 to 2107.
fat_stamp stamp_of(const sample_date& d) {
    return {static_cast<uint16_t>((d.year - 1980) << 9 | d.month << 5 | d.day),
            static_cast<uint16_t>(d.hour << 11 | d.minute << 5 | d.second / 2)};
}

// The result is false every time, so that a caller can set the error and leave in one statement.
bool failed(std::string& error, const std::string& what, const fat_result& r) {
    error = what + ": " + r.reason;
    return false;
}

bool put_file(fat_volume& volume, const std::string& path, const void* bytes, std::size_t length,
              fat_stamp stamp, std::string& error) {
    fat_file file;
    if (auto r = volume.create(path, stamp, file); !r.ok()) return failed(error, path, r);
    if (auto r = volume.write(file, 0, bytes, length); !r.ok()) return failed(error, path, r);
    return true;
}

// The files of the volume, put there by the program's own FAT code.
bool fill_volume(byte_range& range, const sample_disk& sample, std::string& error) {
    fat_result r;
    auto volume = fat_volume::mount(range, r);
    if (!volume) return failed(error, "the new volume", r);
    const fat_stamp stamp = stamp_of(sample_host_date(sample.host));
    const std::string autoexec = sample_autoexec(sample);
    if (!put_file(*volume, "\\AUTOEXEC.BAT", autoexec.data(), autoexec.size(), stamp, error))
        return false;
    // \QM has to exist before the host is created inside it.
    for (const char* directory : {"\\DOS", "\\QM"}) {
        // Compared with strcmp because == on these char pointers would compare addresses.
        if (sample.floppy && std::strcmp(directory, "\\DOS") == 0) continue;
        if (r = volume->make_directory(directory, stamp); !r.ok())
            return failed(error, directory, r);
    }
    const std::vector<uint8_t> host = sample_host_bytes(sample.host);
    if (!put_file(*volume, "\\QM\\VUDIDU.EXE", host.data(), host.size(), stamp, error))
        return false;
    if (r = volume->flush(); !r.ok()) return failed(error, "the new volume", r);
    return true;
}

// The new file, read and written by position through its own descriptor.
class new_file_range final : public byte_range {
  public:
    // Borrows the descriptor: write_sample_disk closes it once this object is gone.
    new_file_range(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* buffer, std::size_t length) override {
        return holds(offset, length) && all(length, [&](std::size_t done) {
                   return pread(fd_, static_cast<char*>(buffer) + done, length - done,
                                static_cast<off_t>(offset + done));
               });
    }
    bool write(uint64_t offset, const void* buffer, std::size_t length) override {
        return holds(offset, length) && all(length, [&](std::size_t done) {
                   return pwrite(fd_, static_cast<const char*>(buffer) + done, length - done,
                                 static_cast<off_t>(offset + done));
               });
    }
    bool flush() override { return fsync(fd_) == 0; }

  private:
    bool holds(uint64_t offset, std::size_t length) const {
        // Subtracts rather than adds, since offset + length could wrap round. In the 40 MiB image,
        // 64 bytes at 41943000 are refused, as 40 are left there.
        return offset <= size_ && length <= size_ - offset;
    }
    // Repeats a positioned read or write, given the bytes done so far, until all are done.
    template <typename step> static bool all(std::size_t length, step io) {
        for (std::size_t done = 0; done < length;) {
            const ssize_t n = io(done);
            // Interrupted by a signal before a byte was moved: the same step is tried again.
            if (n < 0 && errno == EINTR) continue;
            // 0 counts as failure too, because done would not grow and the loop would never end.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    int fd_;
    uint64_t size_;
};

} // namespace

char sample_disk_drive(const sample_disk& sample) {
    return sample.floppy ? 'A' : 'C';
}

std::string sample_autoexec(const sample_disk& sample) {
    const std::string path = sample.floppy ? "A:\\QM" : "C:\\DOS;C:\\QM";
    return "@ECHO OFF\r\nPATH " + path + "\r\nPROMPT $P$G\r\n";
}

uint64_t sample_disk_bytes(const sample_disk& sample) {
    return sample.floppy ? floppy_1440_bytes : hard_disk_bytes;
}

bool lay_out_sample_disk(byte_range& disk, const sample_disk& sample, std::string& error) {
    if (sample.floppy) {
        fat_format format = floppy_1440_format();
        format.label = volume_label;
        format.serial = volume_serial;
        format.label_stamp = stamp_of(sample_host_date(sample.host));
        if (auto r = format_volume(disk, format); !r.ok()) return failed(error, "the floppy", r);
        return fill_volume(disk, sample, error);
    }
    // In the 40 MiB image this is 81920 - 2048 = 79872 sectors, or 39 MiB.
    const uint64_t sectors = disk.size() / 512 - partition_start;
    // FAT16 of 32 MiB and more: type 6.
    if (!write_single_partition_mbr(disk, {0x06, partition_start, sectors, true}, disk_id, error))
        return false;
    byte_window partition(disk, partition_start * 512, sectors * 512);
    fat_format format = fat16_partition_format(sectors * 512, partition_start);
    format.label = volume_label;
    format.serial = volume_serial;
    format.label_stamp = stamp_of(sample_host_date(sample.host));
    if (auto r = format_volume(partition, format); !r.ok()) return failed(error, "C:", r);
    return fill_volume(partition, sample, error);
}

bool write_sample_disk(const std::string& path, const sample_disk& sample, std::string& error) {
    // O_EXCL refuses a name that exists, so past this point the file is one this call made, and
    // the unlink at the end may remove it.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno == EEXIST ? path + " is already there; it is left as it is."
                                : path + ": " + std::strerror(errno);
        return false;
    }
    const uint64_t bytes = sample_disk_bytes(sample);
    // Sized first, so that what is never written reads as zeros (and takes no space).
    bool made = ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    if (!made) error = path + ": " + std::strerror(errno);
    if (made) {
        new_file_range range(fd, bytes);
        made = lay_out_sample_disk(range, sample, error);
        if (!made) error = path + ": " + error;
    }
    // Closed after a failure as well, but a close error is reported just when all went well
    // before, so that the first reason is kept.
    if (close(fd) != 0 && made) {
        error = path + ": " + std::strerror(errno);
        made = false;
    }
    if (!made) unlink(path.c_str());
    return made;
}
