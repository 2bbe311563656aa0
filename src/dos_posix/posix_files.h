// DOS file services on POSIX: drives, case-insensitive names, find-first, the
// search along PATH, current drive and directory, free space, file stamps and
// plain file I/O, all by DOS name relative to the current directory.
//
// Drives: C: is "/"; DOVARIZ_DRIVES="D=/srv/dos;E=/media/card" mounts more
// (read when the object first serves a call; an entry for C, or one without
// a letter, "=" and a path, is skipped; roots that exist are taken with
// symbolic links resolved). A native path belongs to the drive with the
// longest matching root, compared component by component. Each drive keeps
// its own current directory, as DOS does; the process's working directory is
// always the current directory of the current drive. Where it is is read
// when the object first serves a call and after each change of directory it
// makes (the program moves it only through these services); names in it are
// reached from the directory itself, so that one renamed under the program
// is followed and one removed fails, never another put in its place.
//
// Names are resolved case-insensitively component by component (an exact
// spelling first, else the first case-insensitive match in byte order); a
// directory's listing is kept while it stays unchanged. The search along
// PATH looks in the current directory, then in each entry of PATH (split on
// ':'; an empty entry is the current directory), and skips a directory
// whose DOS name would lead elsewhere (a "\" in a name).
//
// Handles are POSIX descriptors. An open never waits: a FIFO, a device or a
// socket at the name fails with dos_not_regular, a directory with EISDIR.
// create_new never goes through an entry already there (a link, even a
// dangling one); its mode is trimmed by the umask. Read and write go on after
// a signal and after a partial transfer. resolve gives the native path. The
// lock is an advisory one (flock), which other handles of the same process
// conflict with too; a file system without locks counts as locked. The user
// is the effective user id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dos/dos_files.h"

namespace posix_internal {
class posix_tree;
struct dos_name;
} // namespace posix_internal

class posix_files final : public dos_files {
  public:
    posix_files();
    ~posix_files() override;

    int findfirst(const char* name, dos_dirent* found) override;
    int searchpath(const char* name, std::string& full) override;
    int getdisk() override;
    void setdisk(int drive) override;
    // "" for the root; -1 when the directory is not known (a working
    // directory that cannot be read) or has no DOS form (a name that holds
    // "\"). Relative names on a drive whose directory is not known find
    // nothing.
    int getcurdir(int drive, std::string& dir) override;
    // "C:" alone fails; "C:\" is the root.
    int chdir(const char* path) override;
    int64_t freespace() override;
    bool resolve(const char* name, std::string& shown) override;
    std::string medium() const override { return {}; }

    int open_read(const char* name) override;
    int open_write(const char* name) override;
    int create(const char* name) override;
    int create_new(const char* name, int mode) override;
    int64_t seek(int handle, int64_t offset, int whence) override;
    long read(int handle, void* buffer, long count) override;
    long write(int handle, const void* buffer, long count) override;
    int close(int handle) override;
    int getftime(int handle, dos_ftime* stamp) override;
    int setftime(int handle, const dos_ftime* stamp) override;
    int copy_permissions(int from_handle, int to_handle) override;
    int unlink(const char* name) override;
    int rename(const char* from, const char* to) override;
    int fsync(int handle) override;
    int fsync_dir() override;
    int drop_cache(int handle, int64_t offset, int64_t length) override;
    int lock(int handle, int wait_ms) override;
    int identify(int handle, dos_identity* id) override;
    int entry(const char* name, dos_identity* id) override;
    uint32_t user() override;

    // Drops the directory listings kept: a directory may have changed by a
    // way other than these services (a file the user named, written by its
    // native path).
    void forget_listings();

  private:
    int open_by_name(dos_service service, const char* name, int flags);
    // A handle just opened on `file`, told to the observer.
    int observed_open(dos_service service, const posix_internal::dos_name& file, int fd);

    std::unique_ptr<posix_internal::posix_tree> tree_;
};
