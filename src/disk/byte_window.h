// A part of a larger byte range, seen as a range of its own: a partition
// of a disk, or the data part of a fixed VHD. Every offset is checked
// against the part's own length, so a read or write through it can never
// reach a byte outside it.
#pragma once

#include <cstdint>

#include "disk/byte_range.h"

class byte_window final : public byte_range {
  public:
    // The bytes [offset, offset + length) of `whole`, which must outlive the window.
    byte_window(byte_range& whole, uint64_t offset, uint64_t length)
        : whole_(whole), offset_(offset), length_(length) {}

    uint64_t size() const override { return length_; }
    bool read(uint64_t offset, void* buffer, std::size_t length) override;
    bool write(uint64_t offset, const void* buffer, std::size_t length) override;
    bool flush() override { return whole_.flush(); }

  private:
    bool holds(uint64_t offset, std::size_t length) const {
        return offset <= length_ && length <= length_ - offset;
    }
    byte_range& whole_;
    uint64_t offset_;
    uint64_t length_;
};
