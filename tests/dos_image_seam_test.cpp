// The test seam of the services inside an image: each service, made to fail
// once, fails as the platform would (-1, errno EIO or the one the seam set)
// with the image's bytes unchanged and no change told to the observer; the
// same call then goes through, so the failure stood in for a real one.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "dos_image_fixture.h"

namespace {

struct prepared {
    int reader = -1, writer = -1; // on VUDIDU.EXE
};

struct seam_case {
    dos_service service;
    std::function<long(image_files& files, const prepared& p)> call;
};

// Each call would change something, or tell something, if it went through.
const std::vector<seam_case> seam_cases = {
    {dos_service::findfirst,
     [](image_files& f, const prepared&) {
         dos_dirent d;
         return f.findfirst("VUDIDU.EXE", &d);
     }},
    {dos_service::searchpath,
     [](image_files& f, const prepared&) {
         std::string full;
         return f.searchpath("VUDIDU.EXE", full);
     }},
    {dos_service::setdisk,
     [](image_files& f, const prepared&) {
         f.setdisk(2);
         return f.getdisk() == 2 ? 0 : -1;
     }},
    {dos_service::getcurdir,
     [](image_files& f, const prepared&) {
         std::string dir;
         return f.getcurdir(0, dir);
     }},
    {dos_service::chdir, [](image_files& f, const prepared&) { return f.chdir("\\"); }},
    {dos_service::freespace, [](image_files& f, const prepared&) { return f.freespace(); }},
    {dos_service::open_read,
     [](image_files& f, const prepared&) { return f.open_read("VUDIDU.EXE"); }},
    {dos_service::open_write,
     [](image_files& f, const prepared&) { return f.open_write("VUDIDU.EXE"); }},
    {dos_service::create, [](image_files& f, const prepared&) { return f.create("NEW.TXT"); }},
    {dos_service::create_new,
     [](image_files& f, const prepared&) { return f.create_new("NEW.TXT", 0600); }},
    {dos_service::seek,
     [](image_files& f, const prepared& p) { return f.seek(p.reader, 10, SEEK_SET); }},
    {dos_service::read,
     [](image_files& f, const prepared& p) {
         char buffer[10];
         return f.read(p.reader, buffer, 10);
     }},
    {dos_service::write,
     [](image_files& f, const prepared& p) { return f.write(p.writer, "xyz", 3); }},
    {dos_service::close, [](image_files& f, const prepared& p) { return f.close(p.reader); }},
    {dos_service::getftime,
     [](image_files& f, const prepared& p) {
         dos_ftime stamp;
         return f.getftime(p.reader, &stamp);
     }},
    {dos_service::setftime,
     [](image_files& f, const prepared& p) {
         dos_ftime stamp;
         if (f.getftime(p.writer, &stamp) != 0) return -2;
         stamp.date = static_cast<uint16_t>(stamp.date ^ 1); // another day
         return f.setftime(p.writer, &stamp);
     }},
    {dos_service::copy_permissions,
     [](image_files& f, const prepared& p) { return f.copy_permissions(p.reader, p.writer); }},
    {dos_service::unlink, [](image_files& f, const prepared&) { return f.unlink("OLD.TMP"); }},
    {dos_service::rename,
     [](image_files& f, const prepared&) { return f.rename("OLD.TMP", "NEW.TMP"); }},
    {dos_service::fsync, [](image_files& f, const prepared& p) { return f.fsync(p.writer); }},
    {dos_service::fsync_dir, [](image_files& f, const prepared&) { return f.fsync_dir(); }},
    {dos_service::drop_cache,
     [](image_files& f, const prepared& p) { return f.drop_cache(p.reader, 0, 10); }},
    {dos_service::lock, [](image_files& f, const prepared& p) { return f.lock(p.reader, 0); }},
    {dos_service::identify,
     [](image_files& f, const prepared& p) {
         dos_identity id;
         return f.identify(p.reader, &id);
     }},
    {dos_service::entry,
     [](image_files& f, const prepared&) {
         dos_identity id;
         return f.entry("VUDIDU.EXE", &id);
     }},
};

// The same state before every case: in D:\QM, OLD.TMP there, NEW.TXT and
// NEW.TMP not, VUDIDU.EXE open to read and to write.
prepared prepare(image_files& files) {
    prepared p;
    EXPECT_EQ(files.start_in("D:\\QM"), 0) << files.last_reason();
    for (const char* gone : {"NEW.TXT", "NEW.TMP"})
        files.unlink(gone);
    const int old = files.create("OLD.TMP");
    EXPECT_EQ(files.write(old, "old", 3), 3);
    EXPECT_EQ(files.close(old), 0);
    p.reader = files.open_read("VUDIDU.EXE");
    p.writer = files.open_write("VUDIDU.EXE");
    EXPECT_GE(p.reader, 0);
    EXPECT_GE(p.writer, 0);
    return p;
}

TEST_F(dos_image_test, each_service_failed_by_the_seam_fails_with_the_image_unchanged) {
    for (int i = 0; i < dos_service_count; ++i) {
        const auto service = static_cast<dos_service>(i);
        EXPECT_TRUE(std::any_of(seam_cases.begin(), seam_cases.end(),
                                [&](const seam_case& c) { return c.service == service; }))
            << service_name(service) << " has no case";
    }
    auto disk = made(disk_kind::fat32_logical, pattern(50000, 2));
    for (const seam_case& c : seam_cases) {
        SCOPED_TRACE(service_name(c.service));
        auto files = disk->open();
        ASSERT_TRUE(files);
        const prepared p = prepare(*files);
        const std::vector<uint8_t> before = read_file(disk->path());
        int told = 0;
        files->test_seams().observe = [&](const dos_call&) { ++told; };
        files->test_seams().fail = [&](dos_service s) { return s == c.service; };
        errno = 0;
        EXPECT_EQ(c.call(*files, p), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_FALSE(files->last_reason().empty());
        EXPECT_EQ(told, c.service == dos_service::close ? 1 : 0); // a close is always told
        EXPECT_TRUE(read_file(disk->path()) == before) << "the image changed";
        // Without the seam the same call goes through; a failed close closed
        // its handle all the same.
        files->test_seams().fail = nullptr;
        if (c.service == dos_service::close) {
            EXPECT_EQ(c.call(*files, p), -1);
            EXPECT_EQ(errno, EBADF);
        } else {
            EXPECT_GE(c.call(*files, p), 0) << files->last_reason();
        }
    }
}

TEST_F(dos_image_test, the_seam_may_choose_the_errno_of_a_failure) {
    auto disk = made(disk_kind::fat16, pattern(5000, 1));
    auto files = disk->open();
    ASSERT_TRUE(files);
    files->test_seams().fail = [](dos_service s) {
        errno = ENOSPC;
        return s == dos_service::create_new;
    };
    EXPECT_EQ(files->create_new("NEW.TXT", 0600), -1);
    EXPECT_EQ(errno, ENOSPC);
    errno = 0;
    EXPECT_EQ(files->findfirst("AUTOEXEC.BAT", nullptr), -1); // not failed by the seam
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
