// Plain file I/O by DOS name on POSIX descriptors.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dos_posix/posix_files.h"
#include "dos_posix/posix_tree.h"

using namespace posix_internal;

int posix_internal::open_regular(const std::string& native, int flags) {
    // The umask trims the mode of a file created here.
    int fd = open(native.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    struct stat st;
    int kind_error = 0;
    if (fstat(fd, &st) != 0)
        kind_error = errno;
    else if (S_ISDIR(st.st_mode))
        kind_error = EISDIR; // POSIX opens a directory for reading; DOS does not
    else if (!S_ISREG(st.st_mode))
        kind_error = dos_not_regular;
    // The status flags are those asked for: F_SETFL takes only those it can
    // change, so the file goes on without O_NONBLOCK and nothing else moves.
    if (kind_error == 0 && fcntl(fd, F_SETFL, flags) != 0) kind_error = errno;
    if (kind_error != 0) {
        close(fd);
        errno = kind_error;
        return -1;
    }
    return fd;
}

namespace {

// Writes until all of `count` bytes are out, an error stops it or the
// platform takes no more.
long write_all(int handle, const void* buffer, long count) {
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

// Renames one entry over another, keeping the listing of their directory
// (of two, both are dropped).
bool renamed(posix_tree& tree, const located& source, const located& target) {
    const std::string dir = parent_of(source.call);
    if (dir != parent_of(target.call)) {
        tree.forget_listings();
        return std::rename(source.call.c_str(), target.call.c_str()) == 0;
    }
    listing_change change(tree, dir, source.listed || target.listed);
    if (std::rename(source.call.c_str(), target.call.c_str()) != 0) return false;
    // Two names of one file both stay; whether they were is known from the
    // lookups when both looked at their entries.
    if (!source.looked || !target.looked) {
        tree.forget_listings();
        return true;
    }
    const bool one_file = target.there && source.entry.st_dev == target.entry.st_dev &&
                          source.entry.st_ino == target.entry.st_ino;
    change.made(one_file ? "" : entry_name(source.call), entry_name(target.call));
    return true;
}

} // namespace

int posix_files::observed_open(dos_service service, const dos_name& file, int fd) {
    if (fd >= 0 && seams().observe) {
        dos_call call{service};
        call.handle = fd;
        call.path = file.at.shown;
        observed(call);
    }
    return fd;
}

// Opens `name` with `flags` after the seam has had its say; an entry it may
// create is carried into the directory's kept listing.
int posix_files::open_by_name(dos_service service, const char* name, int flags) {
    if (failing(service)) return -1;
    dos_name file;
    if (!tree_->resolve_dos_name(name, file)) {
        errno = ENOENT;
        return -1;
    }
    if (!(flags & O_CREAT)) return observed_open(service, file, open_regular(file.at.call, flags));
    listing_change change(*tree_, parent_of(file.at.call), file.at.listed);
    const int fd = open_regular(file.at.call, flags);
    if (fd >= 0) change.made("", entry_name(file.at.call));
    return observed_open(service, file, fd);
}

int posix_files::open_read(const char* name) {
    return open_by_name(dos_service::open_read, name, O_RDONLY);
}

int posix_files::open_write(const char* name) {
    return open_by_name(dos_service::open_write, name, O_WRONLY);
}

int posix_files::create(const char* name) {
    return open_by_name(dos_service::create, name, O_WRONLY | O_CREAT | O_TRUNC);
}

int posix_files::create_new(const char* name, int mode) {
    if (failing(dos_service::create_new)) return -1;
    dos_name file;
    if (!tree_->resolve_dos_name(name, file)) {
        errno = ENOENT;
        return -1;
    }
    listing_change change(*tree_, parent_of(file.at.call), file.at.listed);
    int fd = ::open(file.at.call.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
    if (fd >= 0) change.made("", entry_name(file.at.call));
    return observed_open(dos_service::create_new, file, fd);
}

int64_t posix_files::seek(int handle, int64_t offset, int whence) {
    static_assert(sizeof(off_t) == 8, "file offsets are 64-bit");
    if (failing(dos_service::seek)) return -1;
    off_t at = lseek(handle, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

// Reads until `count` bytes, the end of the file or an error; a signal does
// not cut a read short.
long posix_files::read(int handle, void* buffer, long count) {
    if (failing(dos_service::read) || count < 0 || (!buffer && count > 0)) return -1;
    char* at = static_cast<char*>(buffer);
    long done = 0;
    while (done < count) {
        ssize_t got = ::read(handle, at + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Writes all of `count` bytes unless an error stops it; a short count tells
// the caller the disk is full.
long posix_files::write(int handle, const void* buffer, long count) {
    if (failing(dos_service::write) || count < 0 || (!buffer && count > 0)) return -1;
    const off_t start = seams().observe ? lseek(handle, 0, SEEK_CUR) : 0;
    long done = write_all(handle, buffer, count);
    if (done > 0 && seams().observe) {
        dos_call call{dos_service::write};
        call.handle = handle;
        call.offset = start;
        call.data = buffer;
        call.length = done;
        observed(call);
    }
    return done;
}

int posix_files::close(int handle) {
    bool fail = failing(dos_service::close);
    int closed = ::close(handle); // closed even when failing, so that nothing leaks
    dos_call call{dos_service::close};
    call.handle = handle;
    observed(call);
    return fail || closed != 0 ? -1 : 0;
}

int posix_files::copy_permissions(int from_handle, int to_handle) {
    if (failing(dos_service::copy_permissions)) return -1;
    struct stat st;
    if (fstat(from_handle, &st) != 0) return -1;
    return fchmod(to_handle, st.st_mode & 07777) == 0 ? 0 : -1;
}

int posix_files::unlink(const char* name) {
    if (failing(dos_service::unlink)) return -1;
    dos_name file;
    if (!tree_->resolve_dos_name(name, file)) {
        errno = ENOENT;
        return -1;
    }
    listing_change change(*tree_, parent_of(file.at.call), file.at.listed);
    if (::unlink(file.at.call.c_str()) != 0) return -1;
    change.made(entry_name(file.at.call), "");
    dos_call call{dos_service::unlink};
    call.path = file.at.shown;
    observed(call);
    return 0;
}

// POSIX rename replaces an existing target in one step.
int posix_files::rename(const char* from, const char* to) {
    if (failing(dos_service::rename)) return -1;
    dos_name source, target;
    if (!tree_->resolve_dos_name(from, source) || !tree_->resolve_dos_name(to, target)) {
        errno = ENOENT;
        return -1;
    }
    if (!renamed(*tree_, source.at, target.at)) return -1;
    dos_call call{dos_service::rename};
    call.path = source.at.shown;
    call.to = target.at.shown;
    observed(call);
    return 0;
}

int posix_files::fsync(int handle) {
    if (failing(dos_service::fsync)) return -1;
    while (::fsync(handle) != 0)
        if (errno != EINTR) return -1;
    dos_call call{dos_service::fsync};
    call.handle = handle;
    observed(call);
    return 0;
}

int posix_files::fsync_dir() {
    if (failing(dos_service::fsync_dir)) return -1;
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    int result = ::fsync(dir);
    // Some file systems cannot flush a directory by itself; their renames
    // reach the medium with the next flush of a file.
    if (result != 0 && (errno == EINVAL || errno == EROFS)) result = 0;
    int error = errno;
    ::close(dir);
    if (result != 0) {
        errno = error;
        return -1;
    }
    if (seams().observe) { // naming the directory costs a look at it
        dos_call call{dos_service::fsync_dir};
        call.path = working_directory();
        observed(call);
    }
    return 0;
}

int posix_files::drop_cache(int handle, int64_t offset, int64_t length) {
    if (failing(dos_service::drop_cache)) return -1;
    int error = posix_fadvise(handle, static_cast<off_t>(offset), static_cast<off_t>(length),
                              POSIX_FADV_DONTNEED);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

int posix_files::lock(int handle, int wait_ms) {
    if (failing(dos_service::lock)) return -1;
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

void posix_internal::fill_identity(const struct stat& st, dos_identity* id) {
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

int posix_files::identify(int handle, dos_identity* id) {
    if (failing(dos_service::identify) || !id) return -1;
    struct stat st;
    if (fstat(handle, &st) != 0) return -1;
    fill_identity(st, id);
    return 0;
}

int posix_files::entry(const char* name, dos_identity* id) {
    if (failing(dos_service::entry) || !id) return -1;
    dos_name entry;
    struct stat st;
    if (!tree_->resolve_dos_name(name, entry) || !entry_of(entry.at, &st)) return -1;
    fill_identity(st, id);
    return 0;
}

uint32_t posix_files::user() {
    return static_cast<uint32_t>(geteuid());
}
