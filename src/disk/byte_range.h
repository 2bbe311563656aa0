// A run of bytes that a file system lives in, read and written in place: a
// partition of a disk image, a whole floppy image, or memory in tests. The
// FAT volume is written against this and never knows which it is.
#pragma once

#include <cstddef>
#include <cstdint>

class byte_range {
  public:
    virtual ~byte_range() = default;
    // Bytes in the range; every offset below is relative to its start.
    virtual uint64_t size() const = 0;
    // Reads or writes `length` bytes at `offset`. False when the range does
    // not hold all of them (nothing is then moved) or the medium failed.
    virtual bool read(uint64_t offset, void* buffer, std::size_t length) = 0;
    virtual bool write(uint64_t offset, const void* buffer, std::size_t length) = 0;
    // Puts what was written on the medium. False when that failed.
    virtual bool flush() = 0;
};
