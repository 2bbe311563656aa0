// Telling an image's format from its bytes: raw, a fixed or dynamic VHD,
// or one of the formats this program does not read, which are refused with
// a line that names the format and how to make a raw image of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class image_format {
    raw,
    fixed_vhd,
    dynamic_vhd,
    differencing_vhd,
    other_vhd,   // a valid footer with a disk type this program does not know
    damaged_vhd, // a VHD cookie whose footer is missing at the end or fails its checksum
    qcow2,
    vmdk,
    vdi,
    too_short, // smaller than one sector
};

// `head`: the file's first bytes (up to 512, fewer when it is shorter);
// `tail`: its last 512 bytes (ignored when the file is shorter than that).
image_format recognise_format(const uint8_t* head, std::size_t head_length, const uint8_t* tail,
                              uint64_t file_size);

// The name of a format in messages ("raw", "fixed VHD", "qcow2", ...).
const char* format_name(image_format format);

// The line that refuses an image of a format this program does not read,
// naming the image as `shown`; "" for raw, fixed and dynamic VHD.
std::string format_refusal(image_format format, const std::string& shown);

// The way out for any image this program cannot read: a raw copy.
std::string convert_hint(const std::string& shown);
