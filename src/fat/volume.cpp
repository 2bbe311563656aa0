// Mounting: the boot sector read and checked, and a volume that was not
// closed cleanly refused; each change's sectors written out before it
// returns, and the medium flushed on request.
#include <cerrno>

#include "fat/fat_internal.h"

using namespace fat_detail;

fat_volume::fat_volume(byte_range& range, const fat_layout& layout)
    : range_(range), layout_(layout),
      sectors_(range, layout.sector_bytes,
               {layout.fat_offset, layout.fat_bytes, layout.fat_count}) {}

// Sectors are left changed only by a write-out that failed, which the change
// (or a flush after it) reported; they are tried once more.
fat_volume::~fat_volume() {
    if (sectors_.has_changes()) sectors_.write_back();
}

std::unique_ptr<fat_volume> fat_volume::mount(byte_range& range, fat_result& result) {
    uint8_t sector[512];
    if (range.size() < sizeof sector) {
        result = failure(EUCLEAN, "no FAT volume here: it is too small to hold a boot sector");
        return nullptr;
    }
    if (!range.read(0, sector, sizeof sector)) {
        result = medium_failed();
        return nullptr;
    }
    fat_layout layout;
    result = read_boot_sector(sector, range.size(), layout);
    if (!result.ok()) return nullptr;
    std::unique_ptr<fat_volume> volume(new fat_volume(range, layout));
    // The boot sector's flag, and on FAT16 and FAT32 the clean bit of FAT entry 1.
    bool dirty = (sector[layout.dirty_flag_offset] & 1) != 0;
    if (layout.kind != fat_kind::fat12) {
        uint32_t second = 0;
        result = volume->entry_of(1, second);
        if (!result.ok()) return nullptr;
        const uint32_t clean_bit = layout.kind == fat_kind::fat16 ? 0x8000 : 0x08000000;
        dirty = dirty || (second & clean_bit) == 0;
    }
    if (dirty) {
        result = damaged("the volume is marked dirty: it was not closed cleanly");
        return nullptr;
    }
    result = {};
    return volume;
}

fat_result fat_volume::flush() {
    if (!sectors_.write_back() || !range_.flush()) return medium_failed();
    return {};
}

// A change that failed half-way still writes out what it did change, as it
// stands: the medium then holds the same as if every sector had been
// written at once.
fat_result fat_volume::written_out(fat_result change) {
    const bool written = sectors_.write_back();
    if (change.ok() && !written) return medium_failed();
    return change;
}

fat_result fat_volume::write(fat_file& file, uint64_t offset, const void* data,
                             std::size_t length) {
    return written_out(write_in_place(file, offset, data, length));
}

fat_result fat_volume::truncate(fat_file& file, uint32_t size) {
    return written_out(truncate_chain(file, size));
}

fat_result fat_volume::set_stamp(fat_file& file, fat_stamp stamp) {
    return written_out(store_stamp(file, stamp));
}

fat_result fat_volume::create(std::string_view path, fat_stamp stamp, fat_file& file) {
    return written_out(create_entry(path, stamp, file));
}

fat_result fat_volume::make_directory(std::string_view path, fat_stamp stamp) {
    return written_out(make_directory_entry(path, stamp));
}

fat_result fat_volume::remove(std::string_view path) {
    return written_out(remove_entry(path));
}

fat_result fat_volume::rename(std::string_view from, std::string_view to) {
    return written_out(rename_entry(from, to));
}
