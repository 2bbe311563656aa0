#include "disk/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/shown_text.h"

std::string image_shown(const std::string& path) {
    return con::shown_text(path);
}

namespace {

bool has_write_bit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Reads and writes wait as usual once the open is done.
bool make_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The line for an image that may not be written, or "" when it may.
std::string read_only_reason(const std::string& shown, int open_errno) {
    if (open_errno == EROFS) return shown + " is on a read-only file system: it cannot be changed";
    if (open_errno == EACCES || open_errno == EPERM)
        return shown + " is read-only for this user: it cannot be changed";
    return "";
}

// Takes the open-file-description lock over the whole file without waiting.
// Emulators and image tools lock their images the same way, so a disk that
// one of them has attached is refused rather than changed under it. A
// reader is refused as well while anyone else holds any lock: an emulator
// that has the disk open may write it at any moment, even where its own
// locks are shared ones.
std::string lock_whole_file(int fd, image_access access, const std::string& shown) {
    const std::string in_use = shown + " is in use: another program, such as an emulator with "
                                       "the disk attached, holds a lock on it; close that "
                                       "program or detach the disk first";
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_type = F_WRLCK;
    if (access == image_access::read_only) {
        if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
            return shown + ": cannot lock the image: " + std::strerror(errno);
        if (lock.l_type != F_UNLCK) return in_use;
        lock = {};
        lock.l_whence = SEEK_SET;
        lock.l_type = F_RDLCK;
    }
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return "";
    if (errno == EAGAIN || errno == EACCES) return in_use;
    return shown + ": cannot lock the image: " + std::strerror(errno);
}

} // namespace

std::unique_ptr<image_file> image_file::open(const std::string& path, image_access access,
                                             std::string& error) {
    const std::string shown = image_shown(path);
    const bool for_writing = access == image_access::read_write;
    // Not blocking: a FIFO at the name must not hang the open.
    const int flags = (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int open_errno = errno;
        std::string reason = for_writing ? read_only_reason(shown, open_errno) : "";
        error = !reason.empty() ? reason
                                : shown + ": cannot open the image: " + std::strerror(open_errno);
        return nullptr;
    }
    struct stat st {};
    std::string fault;
    if (fstat(fd, &st) != 0)
        fault = shown + ": cannot read the image's status: " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        fault = shown + " is not a regular file: only image files are opened";
    // A file without any write bit was made read-only on purpose; the
    // superuser's open succeeds all the same, and is refused here.
    else if (for_writing && !has_write_bit(st))
        fault = shown + " is read-only: make it writable first (chmod u+w) to change it";
    else if (!make_blocking(fd))
        fault = shown + ": cannot open the image: " + std::strerror(errno);
    else
        fault = lock_whole_file(fd, access, shown);
    if (!fault.empty()) {
        ::close(fd);
        error = fault;
        return nullptr;
    }
    return std::unique_ptr<image_file>(
        new image_file(fd, static_cast<uint64_t>(st.st_size), access));
}

image_file::~image_file() {
    ::close(fd_);
} // the lock goes with the descriptor

bool image_file::read(uint64_t offset, void* buffer, std::size_t length) {
    if (offset > size_ || length > size_ - offset) return false;
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false; // a failure, or the file shrank under us
        out += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

bool image_file::write(uint64_t offset, const void* buffer, std::size_t length) {
    if (offset > size_ || length > size_ - offset) return false;
    return write_growing(offset, buffer, length);
}

bool image_file::write_growing(uint64_t offset, const void* buffer, std::size_t length) {
    if (!writable()) return false;
    if (offset > static_cast<uint64_t>(INT64_MAX) - length) return false;
    const auto* in = static_cast<const char*>(buffer);
    const uint64_t end = offset + length;
    while (length > 0) {
        const ssize_t put = ::pwrite(fd_, in, length, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        in += put;
        offset += static_cast<uint64_t>(put);
        length -= static_cast<std::size_t>(put);
    }
    if (end > size_) size_ = end;
    return true;
}

bool image_file::flush() {
    if (!writable()) return true; // nothing was written
    while (::fdatasync(fd_) != 0)
        if (errno != EINTR) return false;
    return true;
}
