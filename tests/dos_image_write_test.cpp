// Changes inside an image, through the file services only, checked with
// Debian's tools: the steps of the program's write (backup, journal, host
// patched in place, its date put back, the program's own files) leave
// fsck.fat nothing to mend, mtype reading the exact bytes and the host in the
// clusters it had; handles share a file; each refusal has its errno.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "dos_image_fixture.h"

namespace {

// Long enough that copy_all needs three pieces (65536, 65536 and 18928 bytes) and that the patch
// of bytes 100001 to 103000 lies wholly inside, so patching never makes the file grow.
const std::string host = pattern(150000, 5);

// Copies a whole open file to another in pieces, as the backup does.
bool copy_all(image_files& files, int from, int to) {
    std::vector<char> piece(64 * 1024);
    // Only the source is rewound, since an earlier copy leaves its handle at the end; the target
    // is written from where it stands, which is the start of a file just made.
    if (files.seek(from, 0, SEEK_SET) != 0) return false;
    for (;;) {
        const long got = files.read(from, piece.data(), static_cast<long>(piece.size()));
        if (got < 0) return false;
        if (got == 0) return true;
        // A short write counts as a failure, so true means that every byte read was also written.
        if (files.write(to, piece.data(), got) != got) return false;
    }
}

// A file of the program's own made under a temporary name and renamed over
// its name, flushed first, as a replace does.
void replace(image_files& files, const char* name, const char* temporary,
             const std::function<void(int handle)>& fill) {
    // create_new refuses a name already there, so each call relies on the rename below having
    // freed the temporary name again.
    const int file = files.create_new(temporary, 0600);
    ASSERT_GE(file, 0) << files.last_reason();
    fill(file);
    // The contents are flushed before the rename, so the final name never stands for bytes not yet
    // written out; fsync_dir then does the same for the directory change.
    ASSERT_EQ(files.fsync(file), 0) << files.last_reason();
    ASSERT_EQ(files.close(file), 0);
    // The target may exist already, as VUDIDU.BAK does in the second backup round, and the rename
    // has to replace it.
    ASSERT_EQ(files.rename(temporary, name), 0) << files.last_reason();
    ASSERT_EQ(files.fsync_dir(), 0) << files.last_reason();
}

// The program's write of `patch` at `at` into VUDIDU.EXE in the current
// directory, its own files made and removed on the way.
void programs_write(image_files& files, int64_t at, const std::string& patch) {
    // This handle stays open and locked until every other step is done: the backup is read through
    // it, the patch is checked through it, and it is closed last.
    const int locked = files.open_read("VUDIDU.EXE");
    ASSERT_GE(locked, 0) << files.last_reason();
    ASSERT_EQ(files.lock(locked, 0), 0);
    dos_ftime stamp;
    // Taken before anything is written, because both the backup and the patched host are given
    // this stamp later.
    ASSERT_EQ(files.getftime(locked, &stamp), 0);
    ASSERT_GT(files.freespace(), static_cast<int64_t>(host.size()));
    // The backup, twice: the second replaces the first.
    for (int round = 0; round < 2; ++round)
        replace(files, "VUDIDU.BAK", "VUDIDU.BA~", [&](int copy) {
            // During the second round the first backup still stands under its final name, so the
            // disk briefly holds the host and two copies, 450000 bytes in all.
            ASSERT_TRUE(copy_all(files, locked, copy)) << files.last_reason();
            ASSERT_EQ(files.copy_permissions(locked, copy), 0);
            // Set after the last write to the copy, so that the write cannot put a newer date over
            // it.
            ASSERT_EQ(files.setftime(copy, &stamp), 0) << files.last_reason();
        });
    // The journal is complete, flushed and under its final name before the host is opened for
    // writing.
    replace(files, "DOVARIZ.JNL", "DOVARIZ.JN~", [&](int journal) {
        const std::string record = pattern(96, 7);
        ASSERT_EQ(files.write(journal, record.data(), 96), 96) << files.last_reason();
    });
    // The host, in place, its date put back.
    const int host_file = files.open_write("VUDIDU.EXE");
    ASSERT_GE(host_file, 0) << files.last_reason();
    dos_identity opened, held;
    // Both handles were opened by name at different times; equal identities show that the file
    // about to be patched is the one that was locked and backed up.
    ASSERT_EQ(files.identify(host_file, &opened), 0);
    ASSERT_EQ(files.identify(locked, &held), 0);
    ASSERT_TRUE(opened.same_file(held));
    ASSERT_EQ(files.seek(host_file, at, SEEK_SET), at);
    const long length = static_cast<long>(patch.size());
    ASSERT_EQ(files.write(host_file, patch.data(), length), length) << files.last_reason();
    // The date goes back after the write, which would otherwise have the last word on it, and
    // before the flush, so that the flush covers it too.
    ASSERT_EQ(files.setftime(host_file, &stamp), 0) << files.last_reason();
    ASSERT_EQ(files.fsync(host_file), 0) << files.last_reason();
    // The range dropped is the one the read-back below asks for, and it comes after the flush so
    // that nothing in it is still unwritten.
    ASSERT_EQ(files.drop_cache(host_file, at, length), 0);
    ASSERT_EQ(files.close(host_file), 0);
    // What the locked handle reads now is the patch.
    std::string back(patch.size(), '\0');
    // Each handle has its own position, and copying the backup left this one at the end of the
    // file, so it must be moved to the patch first.
    ASSERT_EQ(files.seek(locked, at, SEEK_SET), at);
    ASSERT_EQ(files.read(locked, back.data(), length), length);
    ASSERT_EQ(back, patch);
    // The saved colours (made anew, then made shorter), the history grown.
    for (const char* colours : {"[colours]\r\nfirst=1\r\n", "[colours]\r\n"}) {
        // create must cut an existing file to nothing: the first text is 20 bytes and the second
        // 11, so a kept tail would leave first=1 behind and the caller's exact comparison would
        // fail.
        const int saved = files.create("DOVARIZ.CLR");
        ASSERT_GE(saved, 0) << files.last_reason();
        const long n = static_cast<long>(std::strlen(colours));
        ASSERT_EQ(files.write(saved, colours, n), n);
        ASSERT_EQ(files.close(saved), 0);
    }
    for (int entry = 0; entry < 2; ++entry) {
        // The first pass makes the file and the second opens it as it is; open_write must keep the
        // contents for the history to grow.
        const int history =
            entry == 0 ? files.create_new("DOVARIZ.HIS", 0644) : files.open_write("DOVARIZ.HIS");
        ASSERT_GE(history, 0) << files.last_reason();
        const std::string line = pattern(700, 11 + static_cast<unsigned>(entry));
        // Seeking to the end returns the size so far, 0 and then 700, and keeps the second line
        // from overwriting the first.
        ASSERT_EQ(files.seek(history, 0, SEEK_END), 700 * entry);
        ASSERT_EQ(files.write(history, line.data(), 700), 700);
        ASSERT_EQ(files.close(history), 0);
    }
    // The write is done: the journal goes, then the backup.
    ASSERT_EQ(files.unlink("DOVARIZ.JNL"), 0) << files.last_reason();
    // In this order there is no moment at which the journal exists without the backup.
    ASSERT_EQ(files.unlink("VUDIDU.BAK"), 0) << files.last_reason();
    ASSERT_EQ(files.fsync_dir(), 0);
    ASSERT_EQ(files.close(locked), 0);
}

// Runs programs_write on each kind of disk, then compares what the outside tools read with bytes,
// dates and clusters noted beforehand.
TEST_F(dos_image_test, the_programs_write_leaves_a_clean_volume_with_the_exact_bytes) {
    // Being odd, the offset also starts the patch in the middle of a sector, so the bytes before
    // it there have to survive.
    const int64_t at = 100001; // across a cluster boundary on every disk
    const std::string patch = pattern(3000, 8);
    std::string expected = host;
    expected.replace(static_cast<std::size_t>(at), patch.size(), patch);
    for (const disk_kind_info& kind : every_disk_kind) {
        SCOPED_TRACE(kind.name);
        auto disk = made(kind.kind, host);
        // Noted before the write and compared at the end: equal lists show the host was patched
        // where it lay and not written anew elsewhere.
        const std::vector<uint32_t> clusters =
            disk->clusters_of(disk->qm_drive(), "\\QM\\VUDIDU.EXE");
        ASSERT_FALSE(clusters.empty());
        dos_dirent before, after;
        // Declared outside the block because the observer holds a reference to it and the checks
        // read it after the services are gone.
        std::vector<std::string> seen;
        {
            // The services live only in this block, so they have let go of the image before the
            // tools look at it.
            auto files = disk->open();
            ASSERT_TRUE(files);
            files->test_seams().observe = [&](const dos_call& call) {
                // A call with no second name still gets the blank after its path, which is why
                // some of the expected strings below end in one.
                seen.push_back(std::string(call.service) + " " + call.path + " " + call.to);
            };
            ASSERT_EQ(files->start_in(disk->qm_dir()), 0);
            ASSERT_EQ(files->findfirst("VUDIDU.EXE", &before), 0);
            programs_write(*files, at, patch);
            // A fatal assertion leaves only the function it stands in, so a failed step in
            // programs_write has to be noticed here to end the test.
            if (HasFatalFailure()) return;
            ASSERT_EQ(files->findfirst("VUDIDU.EXE", &after), 0);
        }
        EXPECT_EQ(after.date, before.date);
        EXPECT_EQ(after.time, before.time);
        const fat_image volume = disk->volume(disk->qm_drive());
        EXPECT_EQ(volume.fsck_complaints(), "");
        EXPECT_TRUE(volume.type("\\QM\\VUDIDU.EXE") == expected) << "the host's bytes differ";
        EXPECT_EQ(volume.type("\\QM\\DOVARIZ.CLR"), "[colours]\r\n");
        // The seeds 11 and 12 are those programs_write uses for its two history lines, in that
        // order.
        EXPECT_EQ(volume.type("\\QM\\DOVARIZ.HIS"), pattern(700, 11) + pattern(700, 12));
        for (const char* gone : {"\\QM\\VUDIDU.BAK", "\\QM\\VUDIDU.BA~", "\\QM\\DOVARIZ.JNL"})
            EXPECT_EQ(volume.type(gone), "<missing>") << gone;
        EXPECT_EQ(disk->clusters_of(disk->qm_drive(), "\\QM\\VUDIDU.EXE"), clusters);
        // The observer is told the full DOS names.
        const std::string qm = disk->qm_dir();
        // Only the presence of each call is checked, not its place among the others.
        for (const std::string& call :
             {"rename " + qm + "\\VUDIDU.BA~ " + qm + "\\VUDIDU.BAK",
              "unlink " + qm + "\\DOVARIZ.JNL ", "open_write " + qm + "\\VUDIDU.EXE ",
              "fsync_dir " + qm + " "})
            EXPECT_NE(std::find(seen.begin(), seen.end(), call), seen.end()) << call;
    }
}

// Date and time are checked three ways: read back through the same handle, as the observer was
// told them, and from the entry after the image is opened again.
TEST_F(dos_image_test, a_stamp_set_is_the_entrys_date_and_time) {
    auto disk = made(disk_kind::fat32_logical, host);
    // 1995-06-15 12:34:56, as FAT packs it.
    const uint16_t date = (1995 - 1980) * 512 + 6 * 32 + 15, time = 12 * 2048 + 34 * 32 + 28;
    timespec told{};
    {
        auto files = disk->open();
        ASSERT_TRUE(files);
        files->test_seams().observe = [&](const dos_call& call) {
            // Other calls are observed as well, so only setftime may fill in the time to compare.
            if (std::string(call.service) == "setftime") told = call.mtime;
        };
        const int h = files->open_write("D:\\QM\\VUDIDU.EXE");
        ASSERT_GE(h, 0) << files->last_reason();
        dos_ftime stamp;
        // Fills in the whole stamp, of which only date and time are then replaced; mtime keeps the
        // old moment, so the year check below passes only if setftime goes by the packed fields.
        ASSERT_EQ(files->getftime(h, &stamp), 0);
        stamp.date = date;
        stamp.time = time;
        ASSERT_EQ(files->setftime(h, &stamp), 0) << files->last_reason();
        dos_ftime back;
        ASSERT_EQ(files->getftime(h, &back), 0);
        EXPECT_EQ(back.date, date);
        EXPECT_EQ(back.time, time);
        EXPECT_EQ(back.mtime.tv_sec, told.tv_sec);
        std::tm local{};
        // FAT stores local time without a zone, so the moment has to be turned back with
        // localtime_r to match the packed fields.
        ASSERT_TRUE(localtime_r(&back.mtime.tv_sec, &local));
        // tm_year counts from 1900, and FAT packs seconds in twos, so the 28 in the packed time
        // comes back as 56.
        EXPECT_EQ(local.tm_year, 95);
        EXPECT_EQ(local.tm_sec, 56);
        ASSERT_EQ(files->close(h), 0);
    }
    // On the medium, for the next run.
    auto files = disk->open();
    ASSERT_TRUE(files);
    dos_dirent entry;
    ASSERT_EQ(files->findfirst("D:\\QM\\VUDIDU.EXE", &entry), 0);
    EXPECT_EQ(entry.date, date);
    EXPECT_EQ(entry.time, time);
    // The services are closed by hand here, since no block ends before fsck.fat reads the image.
    files.reset();
    EXPECT_EQ(disk->volume('D').fsck_complaints(), "");
}

TEST_F(dos_image_test, handles_share_their_file_and_one_deleted_or_replaced_is_reached_no_more) {
    auto disk = made(disk_kind::fat16, host);
    {
        auto files = disk->open();
        ASSERT_TRUE(files);
        ASSERT_EQ(files->start_in("C:\\QM"), 0);
        const std::string first = pattern(3000, 1), more = pattern(2000, 2),
                          other = pattern(900, 3);
        const int writer = files->create_new("SHARED.TXT", 0644);
        // The other case of the name must still reach the same file.
        const int reader = files->open_read("shared.txt");
        ASSERT_GE(writer, 0);
        ASSERT_GE(reader, 0);
        EXPECT_NE(writer, reader);
        ASSERT_EQ(files->write(writer, first.data(), 3000), 3000);
        // What one handle wrote, the other reads.
        EXPECT_EQ(files->seek(reader, 0, SEEK_END), 3000);
        ASSERT_EQ(files->seek(reader, 0, SEEK_SET), 0);
        std::string got(3000, '\0');
        // A read stops at the end of the file: 4000 bytes are asked for, 3000 are there, and 3000
        // is the answer.
        EXPECT_EQ(files->read(reader, got.data(), 4000), 3000);
        EXPECT_EQ(got, first);
        // A rename in place: the handles follow the file.
        ASSERT_EQ(files->rename("SHARED.TXT", "KEPT.TXT"), 0) << files->last_reason();
        // The writer goes on from its own position, 3000, so the renamed file grows to 5000 bytes.
        ASSERT_EQ(files->write(writer, more.data(), 2000), 2000) << files->last_reason();
        // Replaced by another file: its handles reach it no more.
        const int replacement = files->create_new("OTHER.TXT", 0644);
        ASSERT_EQ(files->write(replacement, other.data(), 900), 900);
        ASSERT_EQ(files->rename("OTHER.TXT", "KEPT.TXT"), 0) << files->last_reason();
        // The file behind this handle is gone from the volume, so the write must be refused and
        // not land in clusters that may now belong to another file.
        EXPECT_EQ(files->write(writer, "x", 1), -1);
        EXPECT_EQ(errno, ESTALE);
        // The reader stands at 3000 of 5000 bytes, so the failure is the lost file and not the end
        // of it, which would give 0.
        EXPECT_EQ(files->read(reader, got.data(), 1), -1);
        EXPECT_EQ(errno, ESTALE);
        // The replacement's handle moved with it, and a delete ends it too.
        ASSERT_EQ(files->write(replacement, "!", 1), 1) << files->last_reason();
        const int doomed = files->create_new("DOOMED.TXT", 0644);
        ASSERT_EQ(files->unlink("DOOMED.TXT"), 0);
        EXPECT_EQ(files->write(doomed, "x", 1), -1);
        EXPECT_EQ(errno, ESTALE);
        // A handle that has lost its file still closes normally; only a second close of the same
        // handle fails.
        for (int h : {writer, reader, replacement, doomed})
            EXPECT_EQ(files->close(h), 0);
        EXPECT_EQ(files->close(writer), -1); // closed already
        EXPECT_EQ(errno, EBADF);
    }
    const fat_image volume = disk->volume('C');
    // Clusters of the replaced and deleted files that were not given back would show up here as
    // lost chains.
    EXPECT_EQ(volume.fsck_complaints(), "");
    EXPECT_EQ(volume.type("\\QM\\KEPT.TXT"), pattern(900, 3) + "!");
    EXPECT_EQ(volume.type("\\QM\\DOOMED.TXT"), "<missing>");
}

TEST_F(dos_image_test, each_refusal_gives_its_errno_and_a_reason_and_changes_nothing) {
    auto disk = made(disk_kind::fat32_logical, host);
    fat_image d = disk->volume('D');
    ASSERT_TRUE(d.put("\\QM\\LOCKED.TXT", "fixed") && d.mkdir("\\QM\\SUB"));
    ASSERT_EQ(
        run_command("MTOOLS_SKIP_CHECK=1 mattrib +r -i " + d.target("\\QM\\LOCKED.TXT")).status, 0);
    // Taken after the tools have set up the directory and the read-only file, so any later
    // difference comes from the services.
    const std::vector<uint8_t> image = read_file(disk->path());
    struct refusal {
        const char* what;
        std::function<long(image_files&)> call;
        int error;
    };
    // Where a case needs a handle it opens one inside the call, so the result is that of the last
    // step alone.
    const std::vector<refusal> refusals = {
        {"a new file over one there", [](image_files& f) { return f.create_new("VUDIDU.EXE", 0); },
         EEXIST},
        {"a directory opened", [](image_files& f) { return f.open_read("SUB"); }, EISDIR},
        {"a directory written", [](image_files& f) { return f.open_write("\\QM"); }, EISDIR},
        {"a file not there", [](image_files& f) { return f.open_read("NOPE.EXE"); }, ENOENT},
        {"in a directory not there", [](image_files& f) { return f.create("\\NOPE\\A.TXT"); },
         ENOENT},
        {"a read-only file written", [](image_files& f) { return f.open_write("LOCKED.TXT"); },
         EACCES},
        {"a read-only file made anew", [](image_files& f) { return f.create("LOCKED.TXT"); },
         EACCES},
        {"a read-only file deleted", [](image_files& f) { return f.unlink("LOCKED.TXT"); }, EACCES},
        {"a name that is no 8.3 name", [](image_files& f) { return f.create("LONGNAME123.TXT"); },
         EINVAL},
        {"a directory deleted", [](image_files& f) { return f.unlink("SUB"); }, EISDIR},
        {"a rename to another drive",
         [](image_files& f) { return f.rename("VUDIDU.EXE", "C:\\VUDIDU.EXE"); }, EXDEV},
        {"a rename to another directory",
         [](image_files& f) { return f.rename("VUDIDU.EXE", "SUB\\VUDIDU.EXE"); }, EXDEV},
        {"a handle never opened", [](image_files& f) { return f.read(99, nullptr, 0); }, EBADF},
        {"a write to a handle opened to read",
         [](image_files& f) { return f.write(f.open_read("VUDIDU.EXE"), "x", 1); }, EBADF},
        {"a seek before the start",
         [](image_files& f) { return f.seek(f.open_read("VUDIDU.EXE"), -1, SEEK_SET); }, EINVAL},
    };
    // Each case gets services of its own, so handles one case leaves open cannot affect the next.
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        auto files = disk->open();
        ASSERT_TRUE(files);
        ASSERT_EQ(files->start_in("D:\\QM"), 0);
        // Cleared so that the errno of an earlier case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(r.call(*files), -1);
        EXPECT_EQ(errno, r.error);
        EXPECT_FALSE(files->last_reason().empty());
    }
    // An image opened to be read is read, and never changed.
    auto reader = disk->open(image_access::read_only);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->start_in("D:\\QM"), 0);
    EXPECT_EQ(read_whole(*reader, "VUDIDU.EXE"), host);
    // Opened before the loop because the setftime case needs a valid handle: it must fail for the
    // read-only image and not for a bad handle.
    const int h = reader->open_read("VUDIDU.EXE");
    dos_ftime stamp;
    ASSERT_EQ(reader->getftime(h, &stamp), 0);
    for (const auto& change : std::vector<std::function<long(image_files&)>>{
             [](image_files& f) { return f.open_write("VUDIDU.EXE"); },
             [](image_files& f) { return f.create("NEW.TXT"); },
             [](image_files& f) { return f.create_new("NEW.TXT", 0); },
             [](image_files& f) { return f.unlink("VUDIDU.EXE"); },
             [](image_files& f) { return f.rename("VUDIDU.EXE", "OLD.EXE"); },
             [&](image_files& f) { return f.setftime(h, &stamp); },
         }) {
        errno = 0;
        EXPECT_EQ(change(*reader), -1);
        EXPECT_EQ(errno, EROFS);
    }
    // Closed before the comparison so that anything written on closing would be seen; the
    // comparison covers both loops, as the snapshot was taken before the first.
    reader.reset();
    EXPECT_TRUE(read_file(disk->path()) == image) << "the image changed";
}

TEST_F(dos_image_test, a_full_volume_refuses_the_write_and_stays_clean) {
    auto disk = made(disk_kind::floppy, host);
    {
        auto files = disk->open();
        ASSERT_TRUE(files);
        // 1536000 bytes, more than the floppy has free beside the host.
        const std::string big = pattern(1500 * 1024, 4);
        const int file = files->create_new("BIG.DAT", 0644);
        ASSERT_GE(file, 0);
        // Running out of space is reported as -1 with ENOSPC, not as a short count.
        EXPECT_EQ(files->write(file, big.data(), static_cast<long>(big.size())), -1);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(files->close(file), 0);
        // The file is still there after the failed write and can be deleted like any other, which
        // must give back whatever clusters it took.
        EXPECT_EQ(files->unlink("BIG.DAT"), 0);
    }
    const fat_image volume = disk->volume('A');
    EXPECT_EQ(volume.fsck_complaints(), "");
    EXPECT_EQ(volume.type("\\QM\\VUDIDU.EXE"), host);
}

} // namespace
