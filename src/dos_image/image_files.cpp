// The image opened and its drives: the current drive, each drive's current
// directory, free space, and names shown as DOS shows them.
#include "dos_image/image_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "disk/image_file.h"

image_files::image_files(std::string image_path, image_access access,
                         std::unique_ptr<disk_image> image)
    : image_path_(std::move(image_path)), access_(access), image_(std::move(image)) {
    for (const disk_volume& v : image_->volumes()) {
        drive d;
        d.volume = v;
        // Places and open files point at elements of drives_, so the vector must not grow or be
        // reordered once the constructor is done.
        drives_.push_back(std::move(d));
    }
    // Every file's identity carries the image's own: files of two images
    // never pass for one another.
    struct stat st {};
    // Device 2 and inode 5 give 0x200000005. When stat fails, device_ stays 0 and the image still
    // opens. The member is read here because the parameter has been moved from.
    if (::stat(image_path_.c_str(), &st) == 0)
        device_ = static_cast<uint64_t>(st.st_dev) << 32 ^ static_cast<uint64_t>(st.st_ino);
}

image_files::~image_files() = default;

std::unique_ptr<image_files> image_files::open(const std::string& image_path, image_access access,
                                               std::string& error) {
    auto image = disk_image::open(image_path, access, error);
    if (!image) return nullptr;
    std::unique_ptr<image_files> files(new image_files(image_path, access, std::move(image)));
    drive& first = files->drives_.front();
    if (fat_result mounted = files->mount(first); !mounted.ok()) {
        error = image_shown(image_path) + ": " + mounted.reason;
        return nullptr;
    }
    // The first drive need not be A: on a partitioned disk it is C, number 2, so the default of 0
    // would name no drive.
    files->current_ = files->number_of(first);
    return files;
}

bool image_files::refused(dos_service service) {
    reason_.clear();
    if (!failing(service)) return false;
    reason_ = std::string("the test seam failed ") + service_name(service);
    return true;
}

int image_files::failed(int error, std::string reason) {
    reason_ = std::move(reason);
    errno = error;
    return -1;
}

int image_files::refuse_change() {
    return failed(EROFS, image_shown(image_path_) + " is open to be read only");
}

image_files::drive* image_files::drive_numbered(int number) {
    for (drive& d : drives_)
        if (number_of(d) == number) return &d;
    return nullptr;
}

// Does nothing for a drive already mounted. After a failure both range and fat are empty again, so
// the next use of the drive tries afresh.
fat_result image_files::mount(drive& d) {
    if (d.fat) return {};
    d.range = image_->open_volume(d.volume);
    fat_result result;
    d.fat = fat_volume::mount(*d.range, result);
    if (!d.fat) {
        d.range.reset();
        result.reason = std::string("drive ") + d.volume.drive + ": (" + volume_place(d.volume) +
                        "): " + result.reason;
    }
    return result;
}

std::string image_files::shown(const drive& d, const std::string& path) const {
    return std::string(1, d.volume.drive) + ":" + path;
}

// Returns nothing: on failure the current drive stays, which a caller can tell from getdisk().
// Mounting before the switch keeps the rule that the current drive is a mounted one.
void image_files::setdisk(int drive_number) {
    if (refused(dos_service::setdisk)) return;
    drive* d = drive_numbered(drive_number);
    // A drive whose volume does not mount is no drive to change to.
    if (d && mount(*d).ok()) current_ = drive_number;
}

int image_files::getcurdir(int drive_number, std::string& dir) {
    if (refused(dos_service::getcurdir)) return -1;
    // Here 0 means the current drive and 1 means A, while drive_numbered counts from 0 for A: 3
    // becomes 2, drive C.
    const int number = drive_number == 0 ? current_ : drive_number - 1;
    const drive* d = drive_numbered(number);
    if (!d)
        return failed(ENOENT, "the image has no drive " + std::string(1, char('A' + number)) + ":");
    // The leading backslash is left off: "\QM" gives "QM" and the root gives "". A drive not yet
    // used needs no mounting to answer, as its directory starts as the root.
    dir = d->dir.substr(1);
    return 0;
}

int image_files::enter(const char* path, bool make_current) {
    place at;
    if (!place_of(path, at)) return -1;
    if (!at.has_path && !make_current) return failed(ENOENT, "no directory named");
    fat_entry found;
    if (fat_result r = at.on->fat->find(at.path, found); !r.ok()) return failed(r);
    if (!found.is_directory())
        return failed(ENOTDIR, shown(*at.on, found.path) + " is not a directory");
    // Kept as the volume spells it, not as the caller did. All checks come before this, so a
    // failure leaves directory and current drive unchanged.
    at.on->dir = found.path;
    if (make_current) current_ = number_of(*at.on);
    return 0;
}

int image_files::chdir(const char* path) {
    if (refused(dos_service::chdir)) return -1;
    return enter(path, false); // as in DOS, another drive's directory is only noted
}

int image_files::start_in(const std::string& dos_dir) {
    reason_.clear();
    return enter(dos_dir.c_str(), true);
}

int64_t image_files::freespace() {
    if (refused(dos_service::freespace)) return -1;
    if (seams().freespace) return seams().freespace();
    // Neither pointer is checked, because current_ is set only to a drive that has been mounted.
    drive& d = *drive_numbered(current_);
    uint32_t free = 0;
    if (fat_result r = d.fat->free_clusters(free); !r.ok()) return failed(r);
    // Widened before multiplying: 200,000 free clusters of 32,768 bytes make 6,553,600,000, more
    // than 32 bits hold.
    return int64_t{free} * d.fat->layout().cluster_bytes;
}

bool image_files::resolve(const char* name, std::string& shown_name) {
    reason_.clear();
    place at;
    if (!place_of(name, at)) return false;
    fat_volume& fat = *at.on->fat;
    fat_entry found;
    fat_result r = fat.find(at.path, found);
    if (r.ok()) {
        shown_name = shown(*at.on, found.path);
        return true;
    }
    // A last part that is not there keeps its spelling, in the directory
    // that is.
    fat_entry parent;
    // "\QM\NEW.TXT" without its last part is "\QM\".
    const std::string parent_path = at.path.substr(0, at.path.size() - at.last.size());
    if (r.error != ENOENT || at.last.empty() || !fat.find(parent_path, parent).ok() ||
        !parent.is_directory()) {
        // The first lookup's error is reported, even when it was the parent that could not be
        // found.
        failed(r);
        return false;
    }
    // The root's own backslash is dropped so that it is not doubled: "C:\NEW.TXT", but
    // "C:\QM\NEW.TXT".
    shown_name = shown(*at.on, (parent.path == "\\" ? "" : parent.path) + "\\" + at.last);
    return true;
}

uint32_t image_files::user() {
    return static_cast<uint32_t>(geteuid());
}
