// What every implementation of the DOS file services (dos/dos_files.h)
// shares: the entry find-first gives, a file's stamp and identity, the
// errors the services give, the services by name, the test seam's calls and
// hooks, and the FAT packing of a time.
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

// The errno a service gives when the name is not a regular file (a FIFO, a
// device, a socket), and the text of any errno a service gave.
inline constexpr int dos_not_regular = 0x10001;
const char* dos_error_text(int error);

// The services, by the name the test seam knows each by.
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

// Test seam (each implementation object has its own): `fail`, when set, is
// asked before each service runs, with the service. True makes that call
// fail as the platform would: -1 (or nothing done, for setdisk) and no effect, except that a
// failing close still closes the descriptor; errno is EIO unless `fail` set another. `freespace`,
// when set, replaces the measured figure. `observe`, when set, is told of every open, create,
// write, setftime, fsync, fsync_dir, rename, unlink and close that succeeded (a close always).
struct dos_seams {
    std::function<bool(dos_service service)> fail;
    std::function<int64_t()> freespace;
    std::function<void(const dos_call& call)> observe;
};

// FAT packing of a local time, clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
void dos_pack_time(time_t t, uint16_t* date, uint16_t* time);
// The local time a FAT date and time stand for (seconds in two-second steps).
time_t dos_unpack_time(uint16_t date, uint16_t time);
