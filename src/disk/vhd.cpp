#include "disk/vhd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "disk/byte_order.h"
#include "disk/byte_window.h"
#include "disk/vhd_layout.h"

namespace {

constexpr uint64_t largest_table = uint64_t{64} << 20; // bytes of a block allocation table

using vhd::sector;

constexpr uint64_t largest_block = uint64_t{1} << 28;

uint64_t round_up(uint64_t n, uint64_t unit) {
    return (n + unit - 1) / unit * unit;
}

bool overlaps(uint64_t a, uint64_t a_length, uint64_t b, uint64_t b_length) {
    return a < b + b_length && b < a + a_length;
}

// A dynamic image: the disk in blocks of `block_size_` bytes, each stored
// (once written) as a sector bitmap followed by the block's data, wherever
// the allocation table says. The data of a stored block is read as it is:
// this program sets every bit of a block's bitmap when it stores the block.
class dynamic_vhd final : public byte_range {
  public:
    dynamic_vhd(growable_range& file, const uint8_t* footer, uint64_t size, uint64_t block_size,
                uint64_t table_at, std::vector<uint32_t> table)
        : file_(file), size_(size), block_size_(block_size),
          bitmap_bytes_(round_up((block_size / sector + 7) / 8, sector)), table_at_(table_at),
          table_(std::move(table)) {
        std::memcpy(footer_, footer, vhd::footer_size);
    }

    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* buffer, std::size_t length) override;
    bool write(uint64_t offset, const void* buffer, std::size_t length) override;
    bool flush() override { return file_.flush(); }

  private:
    uint64_t data_of(std::size_t block) const {
        return uint64_t{table_[block]} * sector + bitmap_bytes_;
    }
    bool store_new_block(std::size_t block, uint64_t within, const uint8_t* bytes,
                         std::size_t length);

    growable_range& file_;
    uint8_t footer_[vhd::footer_size];
    uint64_t size_;
    uint64_t block_size_;
    uint64_t bitmap_bytes_;
    uint64_t table_at_;
    std::vector<uint32_t> table_;
};

bool dynamic_vhd::read(uint64_t offset, void* buffer, std::size_t length) {
    if (offset > size_ || length > size_ - offset) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const auto block = static_cast<std::size_t>(offset / block_size_);
        const uint64_t within = offset % block_size_;
        const auto piece =
            static_cast<std::size_t>(std::min<uint64_t>(length, block_size_ - within));
        if (table_[block] == vhd::unallocated)
            std::memset(out, 0, piece);
        else if (!file_.read(data_of(block) + within, out, piece))
            return false;
        out += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}

bool dynamic_vhd::write(uint64_t offset, const void* buffer, std::size_t length) {
    if (offset > size_ || length > size_ - offset || !file_.writable()) return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (length > 0) {
        const auto block = static_cast<std::size_t>(offset / block_size_);
        const uint64_t within = offset % block_size_;
        const auto piece =
            static_cast<std::size_t>(std::min<uint64_t>(length, block_size_ - within));
        if (table_[block] != vhd::unallocated) {
            if (!file_.write(data_of(block) + within, in, piece)) return false;
        } else if (std::any_of(in, in + piece, [](uint8_t b) { return b != 0; })) {
            // Zeros into a block never written change nothing a reader sees.
            if (!store_new_block(block, within, in, piece)) return false;
        }
        in += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}

// Appends a block where the footer was, in an order that leaves a readable
// image after a crash at any point: the footer first goes to the file's new
// end (the file always ends in a footer), then the block's bitmap and data
// over the old footer, then its entry in the allocation table. Until that
// entry is on the disk the new block is only unused space. The footer's
// contents do not change, so its copy at the start stays as it is.
bool dynamic_vhd::store_new_block(std::size_t block, uint64_t within, const uint8_t* bytes,
                                  std::size_t length) {
    const uint64_t at = file_.size() - vhd::footer_size;
    if (at / sector >= vhd::unallocated) return false; // past what the table can point to
    if (!file_.write_growing(at + bitmap_bytes_ + block_size_, footer_, vhd::footer_size) ||
        !file_.flush())
        return false;
    // The rest of the data lies past the old end of the file and reads as zeros.
    const std::vector<uint8_t> bitmap(static_cast<std::size_t>(bitmap_bytes_), 0xFF);
    if (!file_.write(at, bitmap.data(), bitmap.size()) ||
        !file_.write(at + bitmap_bytes_ + within, bytes, length) || !file_.flush())
        return false;
    uint8_t entry[4];
    put_be32(entry, static_cast<uint32_t>(at / sector));
    if (!file_.write(table_at_ + 4 * uint64_t{block}, entry, sizeof entry) || !file_.flush())
        return false;
    table_[block] = static_cast<uint32_t>(at / sector);
    return true;
}

std::string damaged(const std::string& shown, const std::string& why) {
    return shown + " is a damaged dynamic VHD: " + why;
}

} // namespace

std::unique_ptr<byte_range> open_fixed_vhd(byte_range& file, const uint8_t* footer,
                                           const std::string& shown, std::string& error) {
    const uint64_t data = file.size() - vhd::footer_size;
    const uint64_t size = be64(footer + vhd::footer_current_size_at);
    if (size == 0 || size > data) {
        error = shown + " is a damaged fixed VHD: its footer gives a disk of " +
                std::to_string(size) + " bytes, and the file holds " + std::to_string(data);
        return nullptr;
    }
    return std::make_unique<byte_window>(file, 0, size);
}

std::unique_ptr<byte_range> open_dynamic_vhd(growable_range& file, const uint8_t* footer,
                                             const std::string& shown, std::string& error) {
    const uint64_t file_size = file.size();
    if (file_size % sector != 0) {
        error = damaged(shown, "its length is not a whole number of sectors");
        return nullptr;
    }
    const uint64_t footer_at = file_size - vhd::footer_size;
    uint8_t copy[vhd::footer_size];
    if (footer_at < vhd::footer_size || !file.read(0, copy, sizeof copy) ||
        std::memcmp(copy, footer, sizeof copy) != 0) {
        error = damaged(shown, "the copy of its footer at the start differs from the footer");
        return nullptr;
    }
    const uint64_t header_at = be64(footer + vhd::footer_data_offset_at);
    uint8_t header[vhd::header_size];
    if (header_at < vhd::footer_size || header_at > footer_at ||
        footer_at - header_at < vhd::header_size || !file.read(header_at, header, sizeof header)) {
        error = damaged(shown, "its dynamic header lies outside the file");
        return nullptr;
    }
    if (!vhd::has_cookie(header, "cxsparse") ||
        vhd::checksum(header, sizeof header, vhd::header_checksum_at) !=
            be32(header + vhd::header_checksum_at)) {
        error = damaged(shown, "its dynamic header is missing or fails its checksum");
        return nullptr;
    }
    const uint64_t size = be64(footer + vhd::footer_current_size_at);
    const uint64_t block_size = be32(header + vhd::header_block_size_at);
    if (size == 0 || size % sector != 0) {
        error = damaged(shown, "its disk size is not a whole number of sectors");
        return nullptr;
    }
    if (block_size < sector || block_size > largest_block || (block_size & (block_size - 1))) {
        error = damaged(shown, "its block size " + std::to_string(block_size) +
                                   " is not a power of two from 512 bytes to 256 MiB");
        return nullptr;
    }
    const uint64_t blocks = size / block_size + (size % block_size != 0);
    if (blocks > be32(header + vhd::header_max_entries_at)) {
        error = damaged(shown, "its allocation table has too few entries for its disk size");
        return nullptr;
    }
    const uint64_t table_at = be64(header + vhd::header_table_offset_at);
    const uint64_t table_bytes = blocks * 4;
    if (table_at < vhd::footer_size || table_at > footer_at || footer_at - table_at < table_bytes ||
        overlaps(table_at, table_bytes, header_at, vhd::header_size)) {
        error = damaged(shown, "its allocation table lies outside the file or over its header");
        return nullptr;
    }
    // The table is read whole: one larger than any the usual block sizes
    // make (2040 GiB in blocks of 128 KiB) is refused rather than read, and
    // on a 32-bit machine its size then always fits in memory's sizes.
    if (table_bytes > largest_table) {
        error = damaged(shown, "its allocation table is larger than 64 MiB, which DOVARIZ does "
                               "not read");
        return nullptr;
    }
    std::vector<uint8_t> raw_table(static_cast<std::size_t>(table_bytes));
    if (!file.read(table_at, raw_table.data(), raw_table.size())) {
        error = damaged(shown, "its allocation table cannot be read");
        return nullptr;
    }
    // Every stored block lies inside the file, clear of the footer copy,
    // the header, the table and every other block: a write into one block
    // can change nothing else.
    const uint64_t stored = round_up((block_size / sector + 7) / 8, sector) + block_size;
    std::vector<uint32_t> table(static_cast<std::size_t>(blocks));
    std::vector<uint64_t> starts;
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = be32(raw_table.data() + 4 * i);
        if (table[i] == vhd::unallocated) continue;
        const uint64_t start = uint64_t{table[i]} * sector;
        if (start > footer_at || footer_at - start < stored ||
            overlaps(start, stored, 0, vhd::footer_size) ||
            overlaps(start, stored, header_at, vhd::header_size) ||
            overlaps(start, stored, table_at, table_bytes)) {
            error = damaged(shown, "its allocation table points outside the file or over its "
                                   "tables (block " +
                                       std::to_string(i) + ")");
            return nullptr;
        }
        starts.push_back(start);
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        if (starts[i] - starts[i - 1] < stored) {
            error = damaged(shown, "two blocks of its allocation table overlap");
            return nullptr;
        }
    return std::make_unique<dynamic_vhd>(file, footer, size, block_size, table_at,
                                         std::move(table));
}
