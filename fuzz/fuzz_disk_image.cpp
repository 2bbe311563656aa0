// Opening a disk image over arbitrary bytes: partition tables with chains
// of extended boot records, boot sectors, fixed and dynamic VHD footers,
// headers and allocation tables. Checks besides the sanitizers: a refused
// image gets one line and is left exactly as it was; an accepted one has
// volumes in drive order that lie on its disk, and a write at each end of a
// volume (past the boot sector of a disk without a table) reads back, after
// the image is opened again, while writes past its
// end are refused and no byte of the file outside the written ones changes
// (a raw or fixed image) or the file only grows (a dynamic one).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "harness.h"

namespace {

const char* const image = "image";

PLAIN_CODE std::vector<uint8_t> file_bytes() {
    std::vector<uint8_t> bytes;
    const int fd = open(image, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    uint8_t buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    close(fd);
    return bytes;
}

PLAIN_CODE bool put_file(const uint8_t* data, size_t size) {
    const int fd = open(image, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool put = write(fd, data, size) == static_cast<ssize_t>(size);
    return close(fd) == 0 && put;
}

struct byte_written {
    uint64_t disk_offset;
    uint8_t value;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    begin_input();
    FUZZ_CHECK(put_file(data, size));
    const std::vector<uint8_t> original(data, data + size);
    std::string error;
    std::vector<byte_written> written;
    std::string format;
    {
        auto disk = disk_image::open(image, image_access::read_write, error);
        if (!disk) {
            FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
            FUZZ_CHECK(file_bytes() == original);
            end_input();
            return 0;
        }
        format = disk->format();
        FUZZ_CHECK(!disk->volumes().empty());
        char last = 0;
        for (const disk_volume& v : disk->volumes()) {
            FUZZ_CHECK(v.drive > last);
            last = v.drive;
            FUZZ_CHECK(v.length > 0 && v.offset <= disk->disk().size() &&
                       v.length <= disk->disk().size() - v.offset);
            auto range = disk->open_volume(v);
            FUZZ_CHECK(range->size() == v.length);
            // A disk without a table is told by its boot sector: that stays.
            const uint64_t first = v.offset == 0 ? 512 : 0;
            for (uint64_t at : {first, v.length - 1}) {
                if (at >= v.length) continue;
                uint8_t byte = 0;
                FUZZ_CHECK(range->read(at, &byte, 1));
                byte = static_cast<uint8_t>(~byte);
                FUZZ_CHECK(range->write(at, &byte, 1));
                written.push_back({v.offset + at, byte});
            }
            uint8_t two[2] = {};
            FUZZ_CHECK(!range->write(v.length - 1, two, 2));
            FUZZ_CHECK(!range->read(v.length, two, 1));
            FUZZ_CHECK(range->flush());
        }
    }
    // What was written is there when the image is opened again.
    std::vector<uint8_t> after = file_bytes();
    {
        auto disk = disk_image::open(image, image_access::read_only, error);
        FUZZ_CHECK(disk != nullptr);
        // Each byte as last written (one written twice counts its last value).
        for (size_t i = 0; i < written.size(); ++i) {
            bool later = false;
            for (size_t j = i + 1; j < written.size(); ++j)
                later = later || written[j].disk_offset == written[i].disk_offset;
            uint8_t byte = 0;
            FUZZ_CHECK(disk->disk().read(written[i].disk_offset, &byte, 1));
            FUZZ_CHECK(later || byte == written[i].value);
        }
    }
    if (format == "dynamic VHD") {
        FUZZ_CHECK(after.size() >= original.size());
    } else {
        // The disk is the file's first bytes: only the written bytes changed.
        FUZZ_CHECK(after.size() == original.size());
        for (const byte_written& w : written)
            after[w.disk_offset] = original[w.disk_offset];
        FUZZ_CHECK(after == original);
    }
    end_input();
    return 0;
}
