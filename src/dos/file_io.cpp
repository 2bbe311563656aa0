// Plain file I/O by DOS name on POSIX descriptors.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dos/dos.h"
#include "dos/dos_internal.h"

using namespace dos_internal;

namespace {

int open_by_name(const char* service, const char* name, int flags) {
    if (failing(service)) return -1;
    std::string native;
    if (!dos_resolve(name, native)) {
        errno = ENOENT;
        return -1;
    }
    int fd = open(native.c_str(), flags | O_CLOEXEC, 0666); // the umask trims the mode
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd); // POSIX opens a directory for reading; DOS does not
        errno = EISDIR;
        return -1;
    }
    return fd;
}

} // namespace

int dos_open_read(const char* name) {
    return open_by_name("open_read", name, O_RDONLY);
}

int dos_open_write(const char* name) {
    return open_by_name("open_write", name, O_WRONLY);
}

int dos_create(const char* name) {
    return open_by_name("create", name, O_WRONLY | O_CREAT | O_TRUNC);
}

long dos_seek(int handle, long offset, int whence) {
    if (failing("seek")) return -1;
    off_t at = lseek(handle, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<long>(at);
}

// Reads until `count` bytes, the end of the file or an error; a signal does
// not cut a read short.
long dos_read(int handle, void* buffer, long count) {
    if (failing("read") || count < 0 || (!buffer && count > 0)) return -1;
    char* at = static_cast<char*>(buffer);
    long done = 0;
    while (done < count) {
        ssize_t got = read(handle, at + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Writes all of `count` bytes unless an error stops it; a short count tells
// the caller the disk is full.
long dos_write(int handle, const void* buffer, long count) {
    if (failing("write") || count < 0 || (!buffer && count > 0)) return -1;
    const char* at = static_cast<const char*>(buffer);
    long done = 0;
    while (done < count) {
        ssize_t put = write(handle, at + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return done > 0 ? done : -1;
        if (put == 0) break;
        done += put;
    }
    return done;
}

int dos_close(int handle) {
    bool fail = failing("close");
    int closed = close(handle); // closed even when failing, so that nothing leaks
    return fail || closed != 0 ? -1 : 0;
}

int dos_copy_permissions(int from_handle, int to_handle) {
    if (failing("copy_permissions")) return -1;
    struct stat st;
    if (fstat(from_handle, &st) != 0) return -1;
    return fchmod(to_handle, st.st_mode & 07777) == 0 ? 0 : -1;
}

int dos_unlink(const char* name) {
    if (failing("unlink")) return -1;
    std::string native;
    if (!dos_resolve(name, native)) return -1;
    return unlink(native.c_str()) == 0 ? 0 : -1;
}

// POSIX rename replaces an existing target in one step.
int dos_rename(const char* from, const char* to) {
    if (failing("rename")) return -1;
    std::string source, target;
    if (!dos_resolve(from, source) || !dos_resolve(to, target)) return -1;
    return std::rename(source.c_str(), target.c_str()) == 0 ? 0 : -1;
}
