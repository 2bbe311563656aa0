// Plain file I/O by DOS name on POSIX descriptors.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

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

int dos_create_new(const char* name, int mode) {
    if (failing("create_new")) return -1;
    std::string native;
    if (!dos_resolve(name, native)) {
        errno = ENOENT;
        return -1;
    }
    return open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(mode));
}

int64_t dos_seek(int handle, int64_t offset, int whence) {
    static_assert(sizeof(off_t) == 8, "file offsets are 64-bit");
    if (failing("seek")) return -1;
    off_t at = lseek(handle, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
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

int dos_fsync(int handle) {
    if (failing("fsync")) return -1;
    while (fsync(handle) != 0)
        if (errno != EINTR) return -1;
    return 0;
}

int dos_fsync_dir() {
    if (failing("fsync_dir")) return -1;
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    int result = fsync(dir);
    // Some file systems cannot flush a directory by itself; their renames
    // reach the medium with the next flush of a file.
    if (result != 0 && (errno == EINVAL || errno == EROFS)) result = 0;
    close(dir);
    return result == 0 ? 0 : -1;
}

int dos_lock(int handle, int wait_ms) {
    if (failing("lock")) return -1;
    const int step_ms = 20;
    for (int waited = 0;; waited += step_ms) {
        if (flock(handle, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EOPNOTSUPP || errno == ENOLCK || errno == ENOSYS) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return -1;
        if (waited >= wait_ms) return 1;
        timespec pause{0, step_ms * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

namespace {

void fill_identity(const struct stat& st, dos_identity* id) {
    *id = dos_identity{};
    id->device = static_cast<uint64_t>(st.st_dev);
    id->inode = static_cast<uint64_t>(st.st_ino);
    id->size = static_cast<int64_t>(st.st_size);
    id->links = static_cast<uint64_t>(st.st_nlink);
    id->owner = static_cast<uint32_t>(st.st_uid);
    id->group = static_cast<uint32_t>(st.st_gid);
    id->mode = static_cast<uint32_t>(st.st_mode & 07777);
    id->regular = S_ISREG(st.st_mode);
    id->symlink = S_ISLNK(st.st_mode);
    id->directory = S_ISDIR(st.st_mode);
}

} // namespace

int dos_identify(int handle, dos_identity* id) {
    if (failing("identify") || !id) return -1;
    struct stat st;
    if (fstat(handle, &st) != 0) return -1;
    fill_identity(st, id);
    return 0;
}

int dos_entry(const char* name, dos_identity* id) {
    if (failing("entry") || !id) return -1;
    std::string native;
    struct stat st;
    if (!dos_resolve(name, native) || lstat(native.c_str(), &st) != 0) return -1;
    fill_identity(st, id);
    return 0;
}
