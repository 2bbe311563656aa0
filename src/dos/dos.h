// DOS file services on POSIX: drives, case-insensitive names, find-first, the
// search along PATH, current drive and directory, free space, file stamps and
// plain file I/O, all by DOS name relative to the current directory.
//
// Drives: C: is "/"; DOVARIZ_DRIVES="D=/srv/dos;E=/media/card" mounts more
// (read when the services are first used, or again after dos_reset; an entry
// for C, or one without a letter, "=" and a path, is skipped; roots that exist
// are taken with symbolic links resolved). A native path belongs to the drive
// with the longest matching root, compared component by component. Each
// drive keeps its own current directory, as DOS does; the process's working
// directory is always the current directory of the current drive. Where it
// is is read when the services are first used and after each change of
// directory they make (the program moves it only through them); names in it
// are reached from the directory itself, so that one renamed under the
// program is followed and one removed fails, never another put in its place.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct dos_dirent {
    uint32_t size = 0;   // bytes (clamped to 32 bits)
    uint16_t date = 0;   // FAT packed: (year - 1980) * 512 + month * 32 + day
    uint16_t time = 0;   // FAT packed: hours * 2048 + minutes * 32 + seconds / 2
    char name[256] = {}; // the file's own spelling
};

// A file's stamp as read from an open file: the FAT date and time, and the
// exact native times so that setting the stamp back loses nothing.
struct dos_ftime {
    uint16_t date = 0;
    uint16_t time = 0;
    timespec atime{};
    timespec mtime{};
};

// Forget drive mappings, per-drive directories and the test seams; the next
// call reads DOVARIZ_DRIVES and the working directory afresh. For tests.
void dos_reset();

// Find-first for ordinary files: regular files (links followed), not
// directories, not dot-files. `name` may hold a directory part. 0 found.
int dos_findfirst(const char* name, dos_dirent* found);

// Looks for `name` in the current directory, then in each entry of PATH (split
// on ':'; an empty entry is the current directory). On success `full` is the
// full DOS path in upper case ("D:\QM\VUDIDU.EXE") and 0 is returned. A
// directory whose DOS name would lead elsewhere (a "\" in a name) is skipped.
int dos_searchpath(const char* name, std::string& full);

// Current drive, 0 = A. Setting an unmapped drive does nothing.
int dos_getdisk();
void dos_setdisk(int drive);

// Current directory of `drive` (0 = current drive, 1 = A, ...), without drive
// and leading backslash: native path below the drive's root with "/" turned
// into "\", case kept; "" for the root. 0 on success; -1 when it is not known
// (a working directory that cannot be read) or has no DOS form (a name that
// holds "\"). Relative names on a drive whose directory is not known find
// nothing.
int dos_getcurdir(int drive, std::string& dir);

// Changes the current directory of the drive the path names (or of the
// current drive). "C:" alone fails; "C:\" is the root. 0 on success.
int dos_chdir(const char* path);

// Free bytes on the current drive, in 64-bit arithmetic; -1 on failure.
int64_t dos_freespace();

// Native path of a DOS name, resolved case-insensitively component by
// component (an exact spelling first, else the first case-insensitive match in
// byte order). A last component that does not exist keeps its spelling.
// Returns false when a directory part does not resolve.
bool dos_resolve(const char* name, std::string& native);

// File I/O by DOS name. Handles are POSIX descriptors; -1 on failure. Only
// regular files are opened, and an open never waits: a FIFO, a device or a
// socket at the name fails with dos_not_regular, a directory with EISDIR.
int dos_open_read(const char* name);
int dos_open_write(const char* name); // write only, no truncation
int dos_create(const char* name);     // create or truncate, write only
// Creates a new file for writing only, never through an entry already there:
// an existing name (a link, even a dangling one, included) fails. `mode` is
// trimmed by the umask. -1 on failure.
int dos_create_new(const char* name, int mode);
int64_t dos_seek(int handle, int64_t offset, int whence); // -1 on failure
// Read and write go on after a signal and after a partial transfer; they
// return the bytes moved (short only at the end of the file, or when an error
// stops a write part-way) or -1.
long dos_read(int handle, void* buffer, long count);
long dos_write(int handle, const void* buffer, long count);
int dos_close(int handle);
int dos_getftime(int handle, dos_ftime* stamp); // 0 on success
// Puts the exact native times back; when the caller changed the FAT date or
// time in the stamp, the modification time follows those fields instead.
int dos_setftime(int handle, const dos_ftime* stamp); // 0 on success
// Gives `to` the permission bits of `from` (both open handles). 0 on success.
int dos_copy_permissions(int from_handle, int to_handle);
// Removes the entry itself: a link goes, its target is never touched; a
// directory is not removed.
int dos_unlink(const char* name);
// Replaces the entry at `to` (also a link, which is not followed) in one step.
int dos_rename(const char* from, const char* to);

// Flushes an open file's data and stamp to the medium. 0 on success.
int dos_fsync(int handle);
// Drops the cached pages of a range of an open file that are already on the
// medium, so that the next read of it comes from the device. 0 on success.
int dos_drop_cache(int handle, int64_t offset, int64_t length);
// Flushes the current directory, so that a rename or a new entry outlives a
// power cut. 0 on success.
int dos_fsync_dir();

// Takes an advisory lock, exclusive, on an open file (any access mode), held
// until the handle is closed; other handles of the same process conflict
// too. Waits up to `wait_ms` for another holder. 0 locked; 1 still held by
// another after the wait; -1 error. A file system without locks counts as
// locked: there is nothing to wait for.
int dos_lock(int handle, int wait_ms);

// What tells one file from another, and the kind of entry a name is.
struct dos_identity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    uint64_t links = 0;
    uint32_t owner = 0, group = 0;
    uint32_t mode = 0; // permission bits
    bool regular = false, symlink = false, directory = false;
    bool same_file(const dos_identity& other) const {
        return device == other.device && inode == other.inode;
    }
};
// The open file's identity. 0 on success.
int dos_identify(int handle, dos_identity* id);
// The entry `name` resolves to, links not followed. 0 it exists; -1 not (or error).
int dos_entry(const char* name, dos_identity* id);
// The user the program runs as (its effective user id).
uint32_t dos_user();

// The errno a service gives when the name is not a regular file (a FIFO, a
// device, a socket), and the text of any errno a service gave.
inline constexpr int dos_not_regular = 0x10001;
const char* dos_error_text(int error);

// The services, by the name the test seam knows each by (without "dos_").
enum class dos_service {
    findfirst,
    searchpath,
    setdisk,
    getcurdir,
    chdir,
    freespace,
    open_read,
    open_write,
    create,
    create_new,
    seek,
    read,
    write,
    close,
    getftime,
    setftime,
    copy_permissions,
    unlink,
    rename,
    fsync,
    fsync_dir,
    drop_cache,
    lock,
    identify,
    entry, // the last
};
constexpr int dos_service_count = static_cast<int>(dos_service::entry) + 1;
const char* service_name(dos_service service);
// The service a seam name stands for; false when no service has that name.
bool service_named(const std::string& name, dos_service* service);

// A call that changed a file or the directory, as the test observer sees it
// once it has succeeded: the native names, the handle, and for a write the
// bytes and where they went; for setftime the modification time now set.
struct dos_call {
    explicit dos_call(dos_service name) : service(service_name(name)) {}
    const char* service;
    int handle = -1;
    std::string path, to; // to: the target of a rename
    int64_t offset = 0;
    const void* data = nullptr;
    long length = 0;
    timespec mtime{};
};

// Test seam: `fail`, when set, is asked before each service runs, with the
// service. True makes that call fail as the platform would: -1 (or nothing
// done, for setdisk) and no effect, except that a failing close still closes
// the descriptor; errno is EIO unless `fail` set another. `freespace`, when
// set, replaces the measured figure. `observe`, when set, is told of every
// open, create, write, setftime, fsync, fsync_dir, rename, unlink and close
// that succeeded (a close always).
struct dos_seams {
    std::function<bool(dos_service service)> fail;
    std::function<int64_t()> freespace;
    std::function<void(const dos_call& call)> observe;
};
dos_seams& dos_test_seams();

// FAT packing of a local time, clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
void dos_pack_time(time_t t, uint16_t* date, uint16_t* time);
