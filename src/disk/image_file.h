// The image file itself: opened once, locked against other programs for as
// long as it is open, read and written in place with positioned I/O.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "disk/growable_range.h"

enum class image_access { read_only, read_write };

class image_file final : public growable_range {
  public:
    // Opens `path` (a regular file; links followed, the descriptor closed on
    // exec) and locks it without waiting: a write lock for read_write, a
    // shared one for read_only. nullptr, with one line in `error` that names
    // the image, when it is not a regular file, cannot be opened, is
    // read-only and read_write was asked for, or another program holds any
    // lock on it (for either access).
    static std::unique_ptr<image_file> open(const std::string& path, image_access access,
                                            std::string& error);
    ~image_file() override;
    image_file(const image_file&) = delete;
    image_file& operator=(const image_file&) = delete;

    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* buffer, std::size_t length) override;
    bool write(uint64_t offset, const void* buffer, std::size_t length) override;
    bool flush() override;
    bool write_growing(uint64_t offset, const void* buffer, std::size_t length) override;
    bool writable() const override { return access_ == image_access::read_write; }

  private:
    image_file(int fd, uint64_t size, image_access access)
        : fd_(fd), size_(size), access_(access) {}
    int fd_;
    uint64_t size_;
    image_access access_;
};

// How an image is named in a message: its path with control bytes escaped.
std::string image_shown(const std::string& path);
