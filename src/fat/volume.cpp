// Mounting: the boot sector read and checked, and a volume that was not
// closed cleanly refused; the medium flushed on request.
#include <cerrno>

#include "fat/fat_internal.h"

using namespace fat_detail;

fat_volume::fat_volume(byte_range& range, const fat_layout& layout)
    : range_(range), layout_(layout) {}

fat_volume::~fat_volume() = default;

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
    if (!range_.flush()) return medium_failed();
    return {};
}
