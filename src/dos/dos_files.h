// The DOS file services as one interface, so that the program can find and
// patch its host wherever DOS would see it: in a POSIX directory tree, or on
// a FAT volume inside a disk image. One implementation is chosen when the
// program starts and handed down to everything that touches a file; nothing
// below the program's start knows which one it has.
//
// Every call names files as DOS does: "VUDIDU.EXE" in the current
// directory, "\QM\VUDIDU.EXE" on the current drive, "D:\QM\VUDIDU.EXE" on
// another, without regard to case. Handles are small non-negative numbers
// that only the implementation that gave them understands. Calls return -1
// (or false) on failure with errno set, unless said otherwise.
//
// The test seam (test_seams()) belongs to each implementation object: `fail`
// is asked before every service runs, `observe` is told of every change that
// succeeded, and `freespace` stands in for the measured figure, in the same
// way whatever the implementation.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include "dos/dos.h"

class dos_files {
  public:
    virtual ~dos_files() = default;
    dos_files() = default;
    dos_files(const dos_files&) = delete;
    dos_files& operator=(const dos_files&) = delete;

    // Where: drives, directories and the search along PATH.

    // Find-first for ordinary files (not directories, not hidden dot-files).
    // `name` may hold a directory part. 0 found.
    virtual int findfirst(const char* name, dos_dirent* found) = 0;
    // Looks for `name` in the current directory, then along the PATH this
    // implementation knows (the environment's, or the one AUTOEXEC.BAT sets
    // inside an image). `full` gets the full DOS path in upper case
    // ("D:\QM\VUDIDU.EXE"). 0 found.
    virtual int searchpath(const char* name, std::string& full) = 0;
    // Current drive, 0 = A. Setting a drive that does not exist does nothing.
    virtual int getdisk() = 0;
    virtual void setdisk(int drive) = 0;
    // Current directory of `drive` (0 = current drive, 1 = A, ...), without
    // drive and leading backslash; "" for the root. 0 on success.
    virtual int getcurdir(int drive, std::string& dir) = 0;
    // Changes the current directory of the drive the path names (or of the
    // current drive). 0 on success.
    virtual int chdir(const char* path) = 0;
    // Free bytes on the current drive; -1 on failure.
    virtual int64_t freespace() = 0;
    // The file a DOS name stands for, as a message names it: the native
    // path in a directory tree, the full DOS path on a volume in an image.
    // A last component that does not exist keeps its spelling. False when a
    // directory part does not resolve.
    virtual bool resolve(const char* name, std::string& shown) = 0;
    // Where every file these services reach lies, for messages: "" for the
    // directory tree the program runs in, the image's path for an image.
    virtual std::string medium() const = 0;
    // Why the service that just failed with `error` did so, in words the
    // error's own text lacks (which chain of a volume is damaged, and how to
    // mend it), as spelt on the medium; "" when the error's text says it all.
    virtual std::string failure_reason(int error) const {
        (void)error;
        return "";
    }

    // Files. Only regular files are opened, and an open never waits.
    virtual int open_read(const char* name) = 0;
    virtual int open_write(const char* name) = 0; // write only, no truncation
    virtual int create(const char* name) = 0;     // create or truncate, write only
    // A new file, never through an entry already there: an existing name
    // fails (EEXIST). `mode` is the POSIX permission wanted, where there is one.
    virtual int create_new(const char* name, int mode) = 0;
    virtual int64_t seek(int handle, int64_t offset, int whence) = 0;
    // The bytes moved, short only at the end of the file or when an error
    // stops a write part-way; -1 when nothing moved because of an error.
    virtual long read(int handle, void* buffer, long count) = 0;
    virtual long write(int handle, const void* buffer, long count) = 0;
    // Closes the handle, also when it fails.
    virtual int close(int handle) = 0;
    virtual int getftime(int handle, dos_ftime* stamp) = 0;
    // Puts the stamp back exactly; when the caller changed its FAT date or
    // time, the file's date follows those fields.
    virtual int setftime(int handle, const dos_ftime* stamp) = 0;
    // Gives `to` the permission bits of `from`, where files have them.
    virtual int copy_permissions(int from_handle, int to_handle) = 0;
    // Removes the entry itself (a link, never its target; never a directory).
    virtual int unlink(const char* name) = 0;
    // Replaces the entry at `to` in one step.
    virtual int rename(const char* from, const char* to) = 0;

    // Durability: after fsync the file's data and stamp are on the medium,
    // after fsync_dir the current directory's names are.
    virtual int fsync(int handle) = 0;
    virtual int fsync_dir() = 0;
    // Drops cached copies of a range already on the medium, so that the next
    // read comes from the device where a cache stands between.
    virtual int drop_cache(int handle, int64_t offset, int64_t length) = 0;

    // An exclusive lock on an open file against other programs, held until
    // the handle is closed; waits up to `wait_ms`. 0 locked; 1 still held by
    // another after the wait; -1 error.
    virtual int lock(int handle, int wait_ms) = 0;

    // What tells one file from another, and who owns it.
    virtual int identify(int handle, dos_identity* id) = 0;
    // The entry a name resolves to, links not followed. 0 it exists.
    virtual int entry(const char* name, dos_identity* id) = 0;
    // The user the program acts as.
    virtual uint32_t user() = 0;

    // The test seam of this object.
    dos_seams& test_seams() { return seams_; }

  protected:
    // True when the seam asks `service` to fail; errno is then EIO unless
    // the seam set another.
    bool failing(dos_service service) const {
        if (!seams_.fail) return false;
        const int before = errno;
        errno = EIO;
        if (seams_.fail(service)) return true;
        errno = before;
        return false;
    }
    void observed(const dos_call& call) const {
        if (seams_.observe) seams_.observe(call);
    }
    const dos_seams& seams() const { return seams_; }

  private:
    dos_seams seams_;
};
