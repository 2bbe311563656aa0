/*
 * Decides what kind of image a file holds from its first and last bytes, and words the refusals
 * for the kinds that are not read. Foreign signatures are tried first, then the size, then the VHD
 * footer, and raw is what remains when nothing matched. The outcome feeds the name and refusal
 * functions, which keep no state and only map a format to text.
 */
#include "disk/image_format.h"

#include <cstring>

#include "disk/byte_order.h"
#include "disk/vhd_layout.h"

namespace {

// Signatures of the formats that are refused, each at its place in the first sector.
struct signature {
    image_format format;
    // Offset from the start of the file; a signature is compared only if the head reaches its end,
    // so the one at 0x40 needs 68 bytes.
    std::size_t at;
    const char* bytes;
    std::size_t length;
};
constexpr signature foreign_signatures[] = {
    {image_format::qcow2, 0, "QFI\xfb", 4},
    {image_format::vmdk, 0, "KDMV", 4},                   // a sparse extent
    {image_format::vmdk, 0, "COWD", 4},                   // an older sparse extent
    {image_format::vmdk, 0, "# Disk DescriptorFile", 21}, // the text descriptor
    {image_format::vdi, 0x40, "\x7f\x10\xda\xbe", 4},
};

// Expects a footer that has passed footer_valid, since the type field means nothing in a damaged
// one.
image_format vhd_kind(const uint8_t* footer) {
    switch (be32(footer + vhd::footer_disk_type_at)) {
    case vhd::fixed_disk:
        return image_format::fixed_vhd;
    case vhd::dynamic_disk:
        return image_format::dynamic_vhd;
    case vhd::differencing_disk:
        return image_format::differencing_vhd;
    default:
        return image_format::other_vhd;
    }
}

} // namespace

// The cookie is compared first, so the sum is worked out only for a sector that claims to be a
// footer. The caller must supply footer_size readable bytes.
bool vhd::footer_valid(const uint8_t* footer) {
    return has_cookie(footer, "conectix") &&
           checksum(footer, footer_size, footer_checksum_at) == be32(footer + footer_checksum_at);
}

image_format recognise_format(const uint8_t* head, std::size_t head_length, const uint8_t* tail,
                              uint64_t file_size) {
    // A text descriptor can be shorter than a sector: signatures come first.
    for (const signature& s : foreign_signatures)
        if (s.at + s.length <= head_length && std::memcmp(head + s.at, s.bytes, s.length) == 0)
            return s.format;
    // From here on the tail is used, and it holds file bytes only when the file has at least one
    // full sector.
    if (file_size < vhd::sector || head_length < vhd::sector) return image_format::too_short;
    // The footer has to be looked at before settling for raw: a fixed VHD begins with the disk's
    // own first sector and looks raw from the front.
    if (vhd::footer_valid(tail)) return vhd_kind(tail);
    // A dynamic image starts with a copy of its footer: one that is found
    // there but not at the end is a VHD whose end was lost.
    if (vhd::has_cookie(tail, "conectix") || vhd::has_cookie(head, "conectix"))
        return image_format::damaged_vhd;
    return image_format::raw;
}

const char* format_name(image_format format) {
    switch (format) {
    case image_format::raw:
        return "raw";
    case image_format::fixed_vhd:
        return "fixed VHD";
    case image_format::dynamic_vhd:
        return "dynamic VHD";
    case image_format::differencing_vhd:
        return "differencing VHD";
    case image_format::other_vhd:
        return "VHD of an unknown type";
    case image_format::damaged_vhd:
        return "damaged VHD";
    case image_format::qcow2:
        return "qcow2";
    case image_format::vmdk:
        return "VMDK";
    case image_format::vdi:
        return "VDI";
    case image_format::too_short:
        return "too short";
    }
    // Reached only by a value outside the enumeration. With no default above, a compiler can warn
    // when a new format is not given a name.
    return "unknown";
}

std::string convert_hint(const std::string& shown) {
    return "qemu-img convert -O raw " + shown + " disk.img";
}

// A new format needs a case here too, or it gets the general line at the end. The empty result
// belongs to the formats that open_disk opens itself.
std::string format_refusal(image_format format, const std::string& shown) {
    switch (format) {
    case image_format::raw:
    case image_format::fixed_vhd:
    case image_format::dynamic_vhd:
        return "";
    case image_format::differencing_vhd:
        return shown +
               " is a differencing VHD, which holds only the changes to its parent image: "
               "write the parent instead, or make a raw copy of both with " +
               convert_hint(shown);
    case image_format::damaged_vhd:
        return shown + " is a damaged VHD: its footer at the end of the file is missing or fails "
                       "its checksum";
    case image_format::too_short:
        return shown + " is too short to be a disk image (less than one 512-byte sector)";
    case image_format::other_vhd:
        return shown +
               " is a VHD of a disk type this program does not know: make a raw copy "
               "with " +
               convert_hint(shown);
    case image_format::qcow2:
    case image_format::vmdk:
    case image_format::vdi:
        break;
    }
    return shown + " is a " + format_name(format) +
           " image, which this program does not read: make a raw copy with " + convert_hint(shown);
}
