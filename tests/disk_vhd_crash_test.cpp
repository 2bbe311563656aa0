// A dynamic VHD that a crash interrupts while a block is appended: at every
// point where the writes may stop (all writes before the last flush on the
// medium, any of those after it), the image still opens, and the disk reads
// either as before the write or with it, never anything between.
#include <gtest/gtest.h>

#include <cstring>

#include "disk/growable_range.h"
#include "disk/image_format.h"
#include "disk/vhd.h"
#include "support/disk_tools.h"
#include "support/program.h"

namespace {

// A file in memory that notes every write and flush, in order.
class recording_file final : public growable_range {
  public:
    struct write_made {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    explicit recording_file(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, void* buffer, std::size_t length) override {
        if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
        std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }
    bool write(uint64_t offset, const void* buffer, std::size_t length) override {
        return offset <= bytes_.size() && length <= bytes_.size() - offset &&
               write_growing(offset, buffer, length);
    }
    bool write_growing(uint64_t offset, const void* buffer, std::size_t length) override {
        const auto* in = static_cast<const uint8_t*>(buffer);
        epochs.back().push_back({offset, std::vector<uint8_t>(in, in + length)});
        apply(bytes_, epochs.back().back());
        return true;
    }
    bool flush() override {
        epochs.emplace_back();
        return true;
    }
    bool writable() const override { return true; }

    static void apply(std::vector<uint8_t>& bytes, const write_made& w) {
        if (bytes.size() < w.offset + w.bytes.size())
            bytes.resize(static_cast<std::size_t>(w.offset + w.bytes.size()), 0);
        std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin() + static_cast<long>(w.offset));
    }
    // The writes between one flush and the next.
    std::vector<std::vector<write_made>> epochs{1};

  private:
    std::vector<uint8_t> bytes_;
};

std::unique_ptr<byte_range> open_dynamic(growable_range& file, std::string& error) {
    std::vector<uint8_t> head(512), tail(512);
    if (file.size() < 512 || !file.read(0, head.data(), 512) ||
        !file.read(file.size() - 512, tail.data(), 512)) {
        error = "too short";
        return nullptr;
    }
    if (recognise_format(head.data(), 512, tail.data(), file.size()) != image_format::dynamic_vhd) {
        error = "no dynamic VHD footer at the end";
        return nullptr;
    }
    return open_dynamic_vhd(file, tail.data(), "image", error);
}

TEST(disk_vhd_crash, a_block_appended_is_all_there_or_not_at_all_wherever_a_crash_stops_it) {
    if (!missing_tool({"qemu-img"}).empty()) GTEST_SKIP() << "qemu-img is not installed";
    scratch_dir scratch;
    const std::string path = scratch.file("empty.vhd");
    ASSERT_TRUE(run_tool("qemu-img create -q -f vpc " + shell_quoted(path) + " 8M"));
    const std::vector<uint8_t> pristine = read_file(path);

    // The write: into a block the image does not have.
    recording_file file(pristine);
    std::string error;
    auto disk = open_dynamic(file, error);
    ASSERT_TRUE(disk) << error;
    const uint64_t at = 3 * 1024 * 1024 + 100;
    const std::vector<uint8_t> mark(3000, 0x5A);
    file.epochs = {{}};
    ASSERT_TRUE(disk->write(at, mark.data(), mark.size()));
    ASSERT_TRUE(disk->flush());
    const std::size_t first_write_epochs = file.epochs.size();
    ASSERT_GT(first_write_epochs, 2u); // the block is appended in steps, each flushed

    std::vector<uint8_t> before_disk(static_cast<std::size_t>(disk->size())),
        after_disk(static_cast<std::size_t>(disk->size()));
    {
        recording_file clean(pristine);
        auto d = open_dynamic(clean, error);
        ASSERT_TRUE(d && d->read(0, before_disk.data(), before_disk.size()));
    }
    after_disk = before_disk;
    std::copy(mark.begin(), mark.end(), after_disk.begin() + static_cast<long>(at));

    // Every crash state: the epochs before `e` on the medium, and of epoch
    // `e` any subset of its writes (the medium may keep them in any order).
    for (std::size_t e = 0; e < file.epochs.size(); ++e) {
        const auto& pending = file.epochs[e];
        ASSERT_LE(pending.size(), 8u);
        for (unsigned subset = 0; subset < (1u << pending.size()); ++subset) {
            SCOPED_TRACE("epoch " + std::to_string(e) + ", writes " + std::to_string(subset));
            std::vector<uint8_t> state = pristine;
            for (std::size_t k = 0; k < e; ++k)
                for (const auto& w : file.epochs[k])
                    recording_file::apply(state, w);
            for (std::size_t k = 0; k < pending.size(); ++k)
                if (subset & (1u << k)) recording_file::apply(state, pending[k]);
            recording_file crashed(state);
            auto d = open_dynamic(crashed, error);
            ASSERT_TRUE(d) << error;
            std::vector<uint8_t> seen(static_cast<std::size_t>(d->size()));
            ASSERT_TRUE(d->read(0, seen.data(), seen.size()));
            EXPECT_TRUE(seen == before_disk || seen == after_disk);
        }
    }
}

} // namespace
