// Files opened by handle: opened, created, read and written in place on the
// volume, stamped, flushed and told apart.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "dos_image/image_files.h"

namespace {

// Handles are numbered as DOS numbers them: the first five belong to the
// standard devices.
constexpr int first_handle = 5;

// The nanoseconds are 0, as a FAT time counts in steps of two seconds.
timespec time_of(fat_stamp stamp) {
    return timespec{dos_unpack_time(stamp.date, stamp.time), 0};
}

fat_stamp now() {
    fat_stamp stamp;
    dos_pack_time(time(nullptr), &stamp.date, &stamp.time);
    return stamp;
}

} // namespace

// Handle 5 is slot 0 of the table. A number below 5, past the table or on an emptied slot fails
// with EBADF already set, so callers just return -1. The pointer leads into the vector and holds
// only until a file is opened or closed.
image_files::open_handle* image_files::handle_at(int handle) {
    const long index = long{handle} - first_handle;
    if (index < 0 || index >= static_cast<long>(handles_.size()) ||
        !handles_[static_cast<std::size_t>(index)]) {
        failed(EBADF, "no file is open as handle " + std::to_string(handle));
        return nullptr;
    }
    return &*handles_[static_cast<std::size_t>(index)];
}

// Finds the state that live handles already share for the entry at this place. Files marked gone
// are passed over: their entry's place may since have been given to a new file, which must not be
// joined to the old one's handles.
std::shared_ptr<image_files::open_file> image_files::shared_file(const drive& d,
                                                                 uint64_t where) const {
    for (const auto& h : handles_)
        if (h && h->file->on == &d && !h->file->gone && h->file->file.entry.where == where)
            return h->file;
    return nullptr;
}

int image_files::opened(dos_service service, drive& d, const fat_file& file, bool writable) {
    // The caller's `file` is used only when no live handle is on the same entry; otherwise the new
    // handle joins the state already shared.
    std::shared_ptr<open_file> shared = shared_file(d, file.entry.where);
    if (!shared) shared = std::make_shared<open_file>(open_file{&d, file, false});
    std::size_t index = 0;
    // The lowest free slot is taken first: with 5 and 7 open, the next handle is 6.
    while (index < handles_.size() && handles_[index])
        ++index;
    if (index == handles_.size()) handles_.emplace_back();
    // Position and direction belong to the handle, not to the file, so two handles on one file
    // move independently.
    handles_[index] = open_handle{shared, 0, writable};
    const int handle = static_cast<int>(index) + first_handle;
    dos_call call{service};
    call.handle = handle;
    call.path = shown(d, shared->file.entry.path);
    observed(call);
    return handle;
}

// The common path of the four ways to open. `truncate` empties a file that exists and
// `must_be_new` refuses one; either of them allows a missing file to be created, while without
// both a missing file is an error.
int image_files::open_by_name(dos_service service, const char* name, bool writable, bool truncate,
                              bool must_be_new) {
    if (refused(service)) return -1;
    if (writable && access_ == image_access::read_only) return refuse_change();
    place at;
    if (!place_of(name, at)) return -1;
    fat_volume& fat = *at.on->fat;
    fat_entry entry;
    const fat_result found = fat.find(at.path, entry);
    if (found.ok()) {
        const std::string file_shown = shown(*at.on, entry.path);
        if (must_be_new) return failed(EEXIST, file_shown + " already exists");
        if (entry.is_directory()) return failed(EISDIR, file_shown + " is a directory");
        if (writable && (entry.attributes & fat_attribute::read_only))
            return failed(EACCES, file_shown + " is read-only");
        // A file already open is shared with its other handles as it is.
        std::shared_ptr<open_file> shared = shared_file(*at.on, entry.where);
        fat_file file;
        if (shared) {
            file = shared->file;
        } else if (fat_result r = fat.open(entry, file); !r.ok()) {
            return failed(r);
        }
        if (truncate) {
            // The shared state itself must be truncated when there is one, or the file's other
            // handles would go on with the old size and clusters. The copy afterwards serves the
            // case where nothing is shared yet.
            fat_file& truncated = shared ? shared->file : file;
            if (fat_result r = fat.truncate(truncated, 0); !r.ok()) return failed(r);
            file = truncated;
        }
        return opened(service, *at.on, file, writable);
    }
    const bool creates = truncate || must_be_new;
    // Only a plain "not there" leads to creation; another error, such as a damaged directory, is
    // passed on. An empty last part is the root, which cannot be created.
    if (found.error != ENOENT || !creates || at.last.empty()) return failed(found);
    fat_file file;
    if (fat_result r = fat.create(at.path, now(), file); !r.ok()) return failed(r);
    // Both callers that can create ask for writing, so the new handle is writable.
    return opened(service, *at.on, file, true);
}

int image_files::open_read(const char* name) {
    return open_by_name(dos_service::open_read, name, false, false, false);
}

int image_files::open_write(const char* name) {
    return open_by_name(dos_service::open_write, name, true, false, false);
}

int image_files::create(const char* name) {
    return open_by_name(dos_service::create, name, true, true, false);
}

// The mode is ignored because a FAT entry has no permission bits to hold it.
int image_files::create_new(const char* name, int /*mode*/) {
    return open_by_name(dos_service::create_new, name, true, false, true);
}

int64_t image_files::seek(int handle, int64_t offset, int whence) {
    if (refused(dos_service::seek)) return -1;
    open_handle* h = handle_at(handle);
    if (!h) return -1;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(h->position);
    else if (whence == SEEK_END)
        base = h->file->file.entry.size;
    else if (whence != SEEK_SET)
        return failed(EINVAL, "no such place to seek from");
    // base is not negative, so neither side can overflow. In a file of 100 bytes, -101 from the
    // end is refused and -100 gives position 0. A position past the end is accepted.
    if (offset < -base || offset > INT64_MAX - base)
        return failed(EINVAL, "a seek before the start of the file");
    h->position = static_cast<uint64_t>(base + offset);
    return base + offset;
}

long image_files::read(int handle, void* buffer, long count) {
    if (refused(dos_service::read)) return -1;
    if (count < 0 || (!buffer && count > 0)) return failed(EINVAL, "no room to read into");
    open_handle* h = handle_at(handle);
    if (!h) return -1;
    open_file& f = *h->file;
    const std::string file_shown = shown(*f.on, f.file.entry.path);
    // A handle either reads or writes, not both, so a writable one is turned away here and a
    // read-only one in write().
    if (h->writable) return failed(EBADF, file_shown + " is open for writing only");
    if (f.gone) return failed(ESTALE, file_shown + " was removed while it was open");
    std::size_t got = 0;
    const fat_result r =
        f.on->fat->read(f.file, h->position, buffer, static_cast<std::size_t>(count), got);
    if (!r.ok()) return failed(r);
    // Moves by the bytes received, which may be fewer than asked for.
    h->position += got;
    return static_cast<long>(got);
}

long image_files::write(int handle, const void* buffer, long count) {
    if (refused(dos_service::write)) return -1;
    if (count < 0 || (!buffer && count > 0)) return failed(EINVAL, "nothing to write");
    open_handle* h = handle_at(handle);
    if (!h) return -1;
    open_file& f = *h->file;
    const std::string file_shown = shown(*f.on, f.file.entry.path);
    if (!h->writable) return failed(EBADF, file_shown + " is open for reading only");
    if (f.gone) return failed(ESTALE, file_shown + " was removed while it was open");
    const uint64_t start = h->position;
    // Works on the shared file, so that growth made through this handle shows in the others. The
    // start is kept apart because the observer is told where the write began, after the position
    // has moved on.
    const fat_result r = f.on->fat->write(f.file, start, buffer, static_cast<std::size_t>(count));
    if (!r.ok()) return failed(r);
    h->position += static_cast<uint64_t>(count);
    // A write of no bytes succeeds but is not reported to the observer.
    if (count > 0) {
        dos_call call{dos_service::write};
        call.handle = handle;
        call.offset = static_cast<int64_t>(start);
        call.data = buffer;
        call.length = count;
        observed(call);
    }
    return count;
}

int image_files::close(int handle) {
    const bool fail = refused(dos_service::close);
    // handle_at below may replace errno and the reason, so those of a failure asked for by the
    // test seam are saved here and put back at the end.
    const int error = errno;
    const std::string reason = reason_;
    const bool known = handle_at(handle) != nullptr; // closed even when failing
    // Drops this handle's share of the file; the shared state goes with its last handle.
    if (known) handles_[static_cast<std::size_t>(handle - first_handle)].reset();
    // Empty slots at the end are trimmed: with 5 and 7 open, closing 7 also removes the free slot
    // of 6. Slots in the middle must stay, since a handle's number is its place in the table.
    while (!handles_.empty() && !handles_.back())
        handles_.pop_back();
    dos_call call{dos_service::close};
    call.handle = handle;
    observed(call);
    if (fail) return failed(error, reason);
    return known ? 0 : -1;
}

int image_files::getftime(int handle, dos_ftime* stamp) {
    if (refused(dos_service::getftime)) return -1;
    if (!stamp) return failed(EINVAL, "no room for the date");
    open_handle* h = handle_at(handle);
    if (!h) return -1;
    // Answered from the entry held in memory, without reading the volume, so it also works for a
    // file already removed.
    const fat_stamp s = h->file->file.entry.stamp;
    *stamp = dos_ftime{};
    stamp->date = s.date;
    stamp->time = s.time;
    stamp->mtime = time_of(s); // what tells one date from another
    return 0;
}

int image_files::setftime(int handle, const dos_ftime* stamp) {
    if (refused(dos_service::setftime)) return -1;
    if (!stamp) return failed(EINVAL, "no date to set");
    if (access_ == image_access::read_only) return refuse_change();
    open_handle* h = handle_at(handle);
    if (!h) return -1;
    open_file& f = *h->file;
    // The removed file's entry may belong to another file by now, and stamping it would change
    // that one.
    if (f.gone)
        return failed(ESTALE, shown(*f.on, f.file.entry.path) + " was removed while it was open");
    // The entry keeps only the FAT date and time.
    const fat_stamp s{stamp->date, stamp->time};
    if (fat_result r = f.on->fat->set_stamp(f.file, s); !r.ok()) return failed(r);
    dos_call call{dos_service::setftime};
    call.handle = handle;
    // The time reported is worked out from the stored date and time; the caller's own mtime is not
    // used.
    call.mtime = time_of(s);
    observed(call);
    return 0;
}

int image_files::copy_permissions(int from_handle, int to_handle) {
    if (refused(dos_service::copy_permissions)) return -1;
    // A FAT entry has no permission bits to copy.
    return handle_at(from_handle) && handle_at(to_handle) ? 0 : -1;
}

int image_files::fsync(int handle) {
    if (refused(dos_service::fsync)) return -1;
    open_handle* h = handle_at(handle);
    if (!h) return -1;
    // The image file is flushed whole: the file's data, its entry and the
    // FAT with it.
    if (fat_result r = h->file->on->fat->flush(); !r.ok()) return failed(r);
    dos_call call{dos_service::fsync};
    call.handle = handle;
    observed(call);
    return 0;
}

int image_files::fsync_dir() {
    if (refused(dos_service::fsync_dir)) return -1;
    // Flushes the volume of the current drive, whichever drive the caller's files are on. That
    // drive is already mounted, so fat needs no check.
    drive& d = *drive_numbered(current_);
    if (fat_result r = d.fat->flush(); !r.ok()) return failed(r);
    dos_call call{dos_service::fsync_dir};
    call.path = shown(d, d.dir);
    observed(call);
    return 0;
}

int image_files::drop_cache(int handle, int64_t /*offset*/, int64_t /*length*/) {
    if (refused(dos_service::drop_cache)) return -1;
    // Reads go to the image file each time; nothing here keeps a copy.
    return handle_at(handle) ? 0 : -1;
}

int image_files::lock(int handle, int /*wait_ms*/) {
    if (refused(dos_service::lock)) return -1;
    // The image as a whole is locked against other programs while it is open.
    return handle_at(handle) ? 0 : -1;
}

void image_files::identity_of(const drive& d, const fat_entry& entry, dos_identity* id) const {
    *id = dos_identity{};
    // Device and inode together tell files apart: the first stands for the image, the second for
    // the place within it.
    id->device = device_;
    // The entry's place on the disk: two volumes' entries never share one,
    // and a rename within the directory keeps it.
    id->inode = d.volume.offset + entry.where;
    id->size = entry.size;
    id->links = 1;
    // FAT stores no owner, group or mode, so the program's effective user and group and a fixed
    // 0644 stand in, for directories too.
    id->owner = static_cast<uint32_t>(geteuid());
    id->group = static_cast<uint32_t>(getegid());
    id->mode = 0644;
    id->directory = entry.is_directory();
    id->regular = !id->directory;
}

int image_files::identify(int handle, dos_identity* id) {
    if (refused(dos_service::identify)) return -1;
    if (!id) return failed(EINVAL, "no room for the identity");
    open_handle* h = handle_at(handle);
    if (!h) return -1;
    // Uses the shared entry, which rename() keeps up to date, so a handle follows its file to the
    // new name.
    identity_of(*h->file->on, h->file->file.entry, id);
    return 0;
}

int image_files::entry(const char* name, dos_identity* id) {
    if (refused(dos_service::entry)) return -1;
    if (!id) return failed(EINVAL, "no room for the identity");
    place at;
    if (!place_of(name, at)) return -1;
    fat_entry found;
    // Looked up afresh on the volume, and a directory is accepted too. As identify() fills its
    // answer through the same function, a name and a handle for one file give the same device and
    // inode.
    if (fat_result r = at.on->fat->find(at.path, found); !r.ok()) return failed(r);
    identity_of(*at.on, found, id);
    return 0;
}
