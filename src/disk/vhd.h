// The disk inside a VHD image file, as a byte range of the disk's size.
// Fixed: the file's bytes before its footer. Dynamic: blocks found through
// the block allocation table; a block that was never written reads as
// zeros, and a write into one appends it to the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "disk/byte_range.h"
#include "disk/growable_range.h"

// `footer`: the file's last 512 bytes, already found valid. nullptr and
// one line in `error` (naming the image as `shown`) when the sizes and
// places in the image do not add up. The file must outlive the range.
std::unique_ptr<byte_range> open_fixed_vhd(byte_range& file, const uint8_t* footer,
                                           const std::string& shown, std::string& error);
std::unique_ptr<byte_range> open_dynamic_vhd(growable_range& file, const uint8_t* footer,
                                             const std::string& shown, std::string& error);
