/*
 * Opens a disk image in stages: the file is opened and locked, its first and last 512 bytes decide
 * the format, and a byte range for that format becomes the disk whose partition table yields the
 * volumes. A failing stage leaves its line in the error string and ends the open with nullptr.
 * Volumes are then handed out as windows onto the one shared disk range, so they hold no data of
 * their own.
 */
#include <cctype>

#include "disk/byte_window.h"
#include "disk/disk.h"
#include "disk/image_format.h"
#include "disk/partition_table.h"
#include "disk/vhd.h"
#include "disk/vhd_layout.h"

namespace {

// The disk inside the file, by its format; nullptr with `error` set when
// the format is refused or its structures do not add up.
std::unique_ptr<byte_range> open_disk(image_file& file, const std::string& shown,
                                      image_format& format, std::string& error) {
    // Zeroed because a short file fills them only in part, or the tail not at all.
    uint8_t head[vhd::sector] = {}, tail[vhd::footer_size] = {};
    const uint64_t size = file.size();
    const std::size_t head_length =
        size < sizeof head ? static_cast<std::size_t>(size) : sizeof head;
    if (!file.read(0, head, head_length) ||
        (size >= sizeof tail && !file.read(size - sizeof tail, tail, sizeof tail))) {
        error = shown + ": the image cannot be read";
        return nullptr;
    }
    format = recognise_format(head, head_length, tail, size);
    switch (format) {
    case image_format::raw:
        // Raw only means that no other format matched, so the first sector must still look like a
        // disk before the file is taken as one.
        if (!starts_a_disk(head)) {
            error = shown +
                    " is not a disk image this program knows: it has no partition table, "
                    "FAT boot sector or VHD footer; an image of another format converts "
                    "with " +
                    convert_hint(shown);
            return nullptr;
        }
        return std::make_unique<byte_window>(file, 0, size);
    case image_format::fixed_vhd:
        return open_fixed_vhd(file, tail, shown, error);
    case image_format::dynamic_vhd:
        return open_dynamic_vhd(file, tail, shown, error);
    default:
        error = format_refusal(format, shown);
        return nullptr;
    }
}

} // namespace

std::unique_ptr<disk_image> disk_image::open(const std::string& path, image_access access,
                                             std::string& error) {
    const std::string shown = image_shown(path);
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<disk_image> image(new disk_image());
    image->file_ = image_file::open(path, access, error);
    if (!image->file_) return nullptr;
    image_format format = image_format::raw;
    image->disk_ = open_disk(*image->file_, shown, format, error);
    // The disk range is built on the file, so file_ must be set first and stay in place while
    // disk_ exists.
    if (!image->disk_ || !read_partition_table(*image->disk_, shown, image->volumes_, error))
        return nullptr;
    image->format_ = format_name(format);
    return image;
}

// Members go in reverse order of declaration: disk_ before file_, so the range never refers to a
// closed file.
disk_image::~disk_image() = default;

const disk_volume* disk_image::volume(char drive) const {
    // toupper is undefined for a negative char, hence the cast first.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    for (const disk_volume& v : volumes_)
        if (v.drive == upper) return &v;
    return nullptr;
}

std::unique_ptr<byte_range> disk_image::open_volume(const disk_volume& volume) {
    return std::make_unique<byte_window>(*disk_, volume.offset, volume.length);
}
