/*
 * Forwards reads and writes to the larger range, shifted by the window's start, once its bounds
 * hold.
 */
#include "disk/byte_window.h"

bool byte_window::read(uint64_t offset, void* buffer, std::size_t length) {
    return holds(offset, length) && whole_.read(offset_ + offset, buffer, length);
}

bool byte_window::write(uint64_t offset, const void* buffer, std::size_t length) {
    return holds(offset, length) && whole_.write(offset_ + offset, buffer, length);
}
