// The DOS file services on the FAT volumes inside a disk image, as DOS
// itself would see them if it booted from that disk:
// - drives are the image's volumes by their letters (A: for a floppy or
//   superfloppy, C: and on for a partitioned disk), each mounted when first
//   used and each with its own current directory;
// - names are 8.3 names without regard to case, shown as DOS shows them
//   ("C:\QM\VUDIDU.EXE");
// - PATH is the one the first drive's AUTOEXEC.BAT sets, read once;
// - a file's stamp is its directory entry's date and time; its identity is
//   the image and the entry's place on the disk, which a rename within the
//   directory keeps; every file belongs to the user the program runs as;
// - every change is made in place on the volume and reaches the medium when
//   a file or the directory is flushed (the image file is flushed whole).
// The image stays locked against other programs for as long as this object
// lives. On failure errno is what the volume gave (EUCLEAN for a damaged
// one), and last_reason() says why in a line for the user.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "dos/dos_files.h"
#include "fat/fat_volume.h"

class image_files final : public dos_files {
  public:
    // Opens and locks the image and mounts its first drive, whose root
    // becomes the current directory. nullptr, with one line in `error` that
    // names the image (without the program's name), when the image cannot
    // be opened, is refused, or holds no FAT volume that mounts.
    static std::unique_ptr<image_files> open(const std::string& image_path, image_access access,
                                             std::string& error);
    ~image_files() override;

    // Makes `dos_dir` ("C:\QM", or "\QM" on the current drive) the current
    // drive and directory. 0 on success; -1, errno and last_reason() set.
    int start_in(const std::string& dos_dir);
    // Why the last service that failed did so: a line naming the file as it
    // is spelt in the image (escape it before showing it).
    const std::string& last_reason() const { return reason_; }

    int findfirst(const char* name, dos_dirent* found) override;
    int searchpath(const char* name, std::string& full) override;
    int getdisk() override { return current_; }
    void setdisk(int drive) override;
    int getcurdir(int drive, std::string& dir) override;
    int chdir(const char* path) override;
    int64_t freespace() override;
    bool resolve(const char* name, std::string& shown) override;
    std::string medium() const override { return image_path_; }
    // The reason of a damaged volume (EUCLEAN), which names the chain and
    // says to run fsck.fat.
    std::string failure_reason(int error) const override {
        return error == EUCLEAN ? reason_ : std::string();
    }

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

  private:
    // A volume of the image and its drive's current directory.
    struct drive {
        disk_volume volume;
        std::unique_ptr<byte_range> range; // both made when the drive is first used
        std::unique_ptr<fat_volume> fat;
        std::string dir = "\\"; // as the volume names it: "\", "\QM"
    };
    // A file that handles are open on; all its handles share it, so that
    // what one writes the others see.
    struct open_file {
        drive* on = nullptr;
        fat_file file;
        bool gone = false; // deleted or replaced under its handles
    };
    struct open_handle {
        std::shared_ptr<open_file> file;
        uint64_t position = 0;
        bool writable = false;
    };
    // A DOS name taken apart: its drive (mounted), its path on the volume
    // and its last part as spelt.
    struct place {
        drive* on = nullptr;
        bool has_path = false; // anything after the drive's "X:"
        std::string path;      // "\QM\VUDIDU.EXE"; "\" for the root
        std::string last;      // "" for the root
    };

    image_files(std::string image_path, image_access access, std::unique_ptr<disk_image> image);

    // Each service starts here: the reason of an earlier failure is
    // dropped, and the test seam may fail this one.
    bool refused(dos_service service);
    // Failure: errno and the reason set; -1.
    int failed(int error, std::string reason);
    int failed(const fat_result& result) { return failed(result.error, result.reason); }
    int refuse_change();

    // Drives and names (image_files.cpp, image_names.cpp).
    drive* drive_numbered(int number); // 0 = A; nullptr when the image has none
    int number_of(const drive& d) const { return d.volume.drive - 'A'; }
    fat_result mount(drive& d);
    // Changes the directory of the drive `path` names; makes that drive
    // current too when asked (and then "X:" alone names its directory).
    int enter(const char* path, bool make_current);
    bool place_of(const char* name, place& out);
    std::string shown(const drive& d, const std::string& path) const;

    // Files (image_handles.cpp, image_entries.cpp).
    int open_by_name(dos_service service, const char* name, bool writable, bool truncate,
                     bool must_be_new);
    int opened(dos_service service, drive& d, const fat_file& file, bool writable);
    open_handle* handle_at(int handle);
    std::shared_ptr<open_file> shared_file(const drive& d, uint64_t where) const;
    // The handles open on the entry at `where` can no longer reach its file.
    void drop_handles_to(const drive& d, uint64_t where);
    void identity_of(const drive& d, const fat_entry& entry, dos_identity* id) const;

    // The search (image_search.cpp).
    bool regular_file_at(const std::string& name, fat_entry& found, place& at);
    const std::vector<std::string>& path_directories();

    std::string image_path_;
    image_access access_;
    std::unique_ptr<disk_image> image_;
    std::vector<drive> drives_; // in letter order
    int current_ = 0;           // the current drive, 0 = A
    uint64_t device_ = 0;       // the number every file's identity carries
    std::vector<std::optional<open_handle>> handles_;
    std::optional<std::vector<std::string>> path_; // PATH, once read
    fat_result path_failure_;                      // why AUTOEXEC.BAT could not be read
    std::string reason_;
};
