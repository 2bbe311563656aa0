// Where things are in a VHD: the 512-byte footer at the end of the file
// (copied to offset 0 in a dynamic image), the dynamic header it points to,
// and the checksum both carry. All numbers in them are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vhd {

inline constexpr std::size_t footer_size = 512;
inline constexpr std::size_t footer_checksum_at = 64;
inline constexpr std::size_t footer_data_offset_at = 16; // the dynamic header's place
inline constexpr std::size_t footer_current_size_at = 48;
inline constexpr std::size_t footer_disk_type_at = 60;
inline constexpr uint32_t fixed_disk = 2, dynamic_disk = 3, differencing_disk = 4;

inline constexpr std::size_t header_size = 1024;
inline constexpr std::size_t header_table_offset_at = 16; // the block allocation table
inline constexpr std::size_t header_max_entries_at = 28;
inline constexpr std::size_t header_block_size_at = 32;
inline constexpr std::size_t header_checksum_at = 36;
inline constexpr uint32_t unallocated = 0xFFFFFFFF; // a BAT entry without a block
inline constexpr uint64_t sector = 512;

// One's complement of the byte sum, the checksum field itself left out.
inline uint32_t checksum(const uint8_t* bytes, std::size_t size, std::size_t checksum_at) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (i < checksum_at || i >= checksum_at + 4) sum += bytes[i];
    return ~sum;
}

inline bool has_cookie(const uint8_t* bytes, const char* cookie) {
    return std::memcmp(bytes, cookie, 8) == 0;
}

// A footer with its cookie and a checksum that matches.
bool footer_valid(const uint8_t* footer);

} // namespace vhd
