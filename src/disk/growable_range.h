// A byte range that can also grow at its end: the file that a dynamic VHD
// appends its blocks to (the image file, or memory in tests).
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/byte_range.h"

class growable_range : public byte_range {
  public:
    // Writes at any offset, growing the range when it reaches past the end
    // (the gap reads as zeros). False when the range may not be written or
    // the medium failed.
    virtual bool write_growing(uint64_t offset, const void* buffer, std::size_t length) = 0;
    // False when every write is refused (an image opened to read).
    virtual bool writable() const = 0;
};
