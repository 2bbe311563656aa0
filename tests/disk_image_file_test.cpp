// Opening an image file: the lock that keeps two programs from changing one
// disk at once, and the images that may not be written at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "disk/image_file.h"
#include "support/disk_tools.h"
#include "support/program.h"

namespace {

class disk_image_file : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(make_empty_file(image, 64 * 1024)); }
    scratch_dir scratch;
    std::string image = scratch.file("disk.img");
    std::string error;
};

// What another program does that has the disk attached: an open-file-
// description lock of its own over the whole file.
int lock_as_another_program(const std::string& path, short type) {
    const int fd = open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) return -1;
    return fd;
}

TEST_F(disk_image_file, a_disk_that_another_program_holds_is_refused_with_a_line_saying_so) {
    // Even a shared lock of theirs keeps a reader out: an emulator holds
    // shared locks while it may write the disk at any moment.
    struct held {
        short theirs;
        image_access ours;
        bool refused;
    };
    for (const held h : {held{F_WRLCK, image_access::read_write, true},
                         held{F_WRLCK, image_access::read_only, true},
                         held{F_RDLCK, image_access::read_write, true},
                         held{F_RDLCK, image_access::read_only, true}}) {
        SCOPED_TRACE(
            std::string(h.theirs == F_WRLCK ? "their write lock" : "their read lock") +
            (h.ours == image_access::read_write ? ", opened to write" : ", opened to read"));
        const int other = lock_as_another_program(image, h.theirs);
        ASSERT_GE(other, 0);
        auto file = image_file::open(image, h.ours, error);
        EXPECT_EQ(file == nullptr, h.refused);
        if (h.refused) {
            EXPECT_NE(error.find(image + " is in use: another program"), std::string::npos)
                << error;
            EXPECT_NE(error.find("emulator"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
        file.reset();
        close(other);
    }
}

// An emulator's own locks, as QEMU takes them, while it has the disk attached.
TEST_F(disk_image_file, a_disk_that_qemu_has_attached_is_refused) {
    if (!missing_tool({"qemu-io"}).empty()) GTEST_SKIP() << "qemu-io is not installed";
    const std::string ready = scratch.file("attached");
    // qemu-io keeps the image open and locked while it sleeps; the file
    // made by the shell after it started shows it is there.
    ASSERT_TRUE(run_tool("(qemu-io -f raw -c 'sleep 60000' " + shell_quoted(image) +
                         " & echo $! >" + shell_quoted(ready) + ")"));
    const std::string pid = [&] {
        const std::vector<uint8_t> bytes = read_file(ready);
        return std::string(bytes.begin(), bytes.end());
    }();
    bool refused_both = false;
    for (int tries = 0; tries < 200 && !refused_both; ++tries) {
        refused_both = !image_file::open(image, image_access::read_write, error) &&
                       error.find("is in use") != std::string::npos &&
                       !image_file::open(image, image_access::read_only, error);
        if (!refused_both) usleep(20000); // until qemu-io has opened it
    }
    run_tool("kill " + pid);
    EXPECT_TRUE(refused_both) << error;
}

TEST_F(disk_image_file, the_lock_is_held_while_the_image_is_open_and_goes_with_it) {
    auto first = image_file::open(image, image_access::read_write, error);
    ASSERT_TRUE(first) << error;
    // A second open, even in this process, is another open file description.
    EXPECT_FALSE(image_file::open(image, image_access::read_only, error));
    EXPECT_LT(lock_as_another_program(image, F_RDLCK), 0);
    first.reset();
    EXPECT_TRUE(image_file::open(image, image_access::read_write, error)) << error;
}

TEST_F(disk_image_file, the_descriptor_is_not_passed_to_programs_it_starts) {
    auto file = image_file::open(image, image_access::read_write, error);
    ASSERT_TRUE(file) << error;
    std::string listing;
    // The child lists its own descriptors; none of them is the image.
    ASSERT_TRUE(run_tool("ls -l /proc/self/fd/", &listing));
    EXPECT_EQ(listing.find(image), std::string::npos) << listing;
}

TEST_F(disk_image_file, a_read_only_image_is_refused_for_writing_and_opened_for_reading) {
    ASSERT_EQ(chmod(image.c_str(), 0444), 0);
    EXPECT_FALSE(image_file::open(image, image_access::read_write, error));
    EXPECT_NE(error.find(image + " is read-only"), std::string::npos) << error;
    auto file = image_file::open(image, image_access::read_only, error);
    ASSERT_TRUE(file) << error;
    const uint8_t byte = 1;
    EXPECT_FALSE(file->write(0, &byte, 1));
    EXPECT_FALSE(file->write_growing(file->size(), &byte, 1));
    EXPECT_EQ(file->size(), 64u * 1024);
}

TEST_F(disk_image_file, only_regular_files_are_opened_and_a_fifo_does_not_hang) {
    ASSERT_EQ(mkfifo(scratch.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(scratch.file("dir").c_str(), 0755), 0);
    for (const char* name : {"fifo", "dir"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(image_file::open(scratch.file(name), image_access::read_only, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(image_file::open(scratch.file("fifo"), image_access::read_write, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(image_file::open(scratch.file("none.img"), image_access::read_only, error));
    EXPECT_NE(error.find("none.img: cannot open the image"), std::string::npos) << error;
}

TEST_F(disk_image_file, control_bytes_in_the_image_name_are_shown_escaped) {
    const std::string odd = scratch.file("a\x1b[2Jb.img");
    EXPECT_FALSE(image_file::open(odd, image_access::read_only, error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
}

TEST_F(disk_image_file, reads_and_writes_stay_within_the_file_unless_asked_to_grow_it) {
    auto file = image_file::open(image, image_access::read_write, error);
    ASSERT_TRUE(file) << error;
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(file->write(64 * 1024 - 4, bytes, sizeof bytes));
    EXPECT_FALSE(file->read(64 * 1024 - 4, bytes, sizeof bytes));
    EXPECT_FALSE(file->read(UINT64_MAX - 2, bytes, sizeof bytes));
    struct stat st {};
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 64 * 1024);
    ASSERT_TRUE(file->write_growing(64 * 1024 - 4, bytes, sizeof bytes));
    EXPECT_EQ(file->size(), 64u * 1024 + 4);
    uint8_t back[8] = {};
    ASSERT_TRUE(file->read(64 * 1024 - 4, back, sizeof back));
    EXPECT_EQ(std::memcmp(back, bytes, sizeof back), 0);
    EXPECT_TRUE(file->flush());
}

} // namespace
