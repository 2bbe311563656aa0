// The saved-colours file: what a write keeps in it, and putting it back into a
// reinstalled host.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/host_file.h"
#include "support/program.h"
#include "support/saved_files.h"
#include "support/signal_count.h"

namespace {

using bytes_t = std::vector<uint8_t>;

class host_restore : public program_test {
  protected:
    sample_host host;
    bytes_t original;
    timespec stamp{};
    const std::array<region_record, 4> stored = {record_of(0x11), record_of(0x41), record_of(0x71),
                                                 record_of(0xA1)};

    void SetUp() override {
        program_test::SetUp();
        run_files().test_seams() = {};
        make_host(host);
    }
    void TearDown() override {
        run_files().test_seams() = {};
        program_test::TearDown();
    }

    std::string host_path() const { return scratch.file("VUDIDU.EXE"); }
    std::string clr_path() const { return scratch.file("DOVARIZ.CLR"); }

    // Replaces all three expectations at once, so record_at() and the images built from `original`
    // follow the host made last. The stamp carries 987654321 nanoseconds, which a restore that
    // kept only whole seconds would lose.
    void make_host(const sample_host& h) {
        host = h;
        const written_host made = write_host_file(host_path(), h, 987654321);
        ASSERT_TRUE(made.ok);
        original = made.bytes;
        stamp = made.stamp;
    }

    // The original host with records `first`..`last` (1-4) of `records` laid in.
    bytes_t with_records(const std::array<region_record, 4>& records, int first, int last) const {
        bytes_t bytes = original;
        for (int n = first; n <= last; ++n)
            std::memcpy(&bytes[host.record_at(n)], records[n - 1].data(), record_size);
        return bytes;
    }

    void expect_untouched() {
        EXPECT_EQ(read_file(host_path()), original);
        EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
    }
};

TEST_F(host_restore, RestoreAfterReinstallWritesAtTheNewTableOffset) {
    // A write keeps the colour block; then the host is reinstalled elsewhere
    // in a larger file with other colours, and a new run restores.
    unpack_record(record_of(0x21).data(), cols());
    edit_region(3);
    ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
    const bytes_t saved = read_file(clr_path());
    ASSERT_EQ(saved.size(), 161u);

    reset_run();
    sample_host reinstalled;
    reinstalled.size = 300000;
    reinstalled.offset = 210000;
    reinstalled.regions = {record_of(0x31), record_of(0x51), record_of(0x61), record_of(0x81)};
    make_host(reinstalled);
    ASSERT_EQ(write_now(write_mode::restore), host_result::done);
    EXPECT_EQ(table().offset, 210000);
    EXPECT_EQ(edited_region(), 3);

    bytes_t expected = original;
    std::copy(saved.begin() + 1, saved.end(), expected.begin() + 210040);
    EXPECT_EQ(read_file(host_path()), expected);
    EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
}

TEST_F(host_restore, IncompleteSavedFileWritesNothing) {
    const size_t sizes[] = {0, 1, 100, 160};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        reset_host_now();
        bytes_t file = saved_file(2, stored);
        file.resize(size);
        ASSERT_TRUE(write_file_bytes(clr_path(), file));
        service_faults faults(run_files());
        EXPECT_EQ(write_now(write_mode::restore), host_result::unavailable);
        EXPECT_EQ(faults.count("open_write"), 0);
        expect_untouched();
    }
    std::remove(clr_path().c_str());
    EXPECT_EQ(write_now(write_mode::restore), host_result::unavailable);
    expect_untouched();
}

TEST_F(host_restore, ExtraBytesAreIgnored) {
    bytes_t file = saved_file(4, stored);
    file.insert(file.end(), 39, 0xEE);
    ASSERT_TRUE(write_file_bytes(clr_path(), file));
    EXPECT_EQ(write_now(write_mode::restore), host_result::done);
    EXPECT_EQ(edited_region(), 4);
    EXPECT_EQ(read_file(host_path()), with_records(stored, 1, 4));
    EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
}

TEST_F(host_restore, FailuresAreReportedAndTheStampKept) {
    struct {
        const char* service;
        const char* after;
        host_result result;
    } cases[] = {{"open_read", "", host_result::unavailable},
                 {"read", "", host_result::unavailable},
                 {"open_write", "", host_result::unavailable},
                 {"seek", "open_write", host_result::not_placed},
                 {"write", "open_write", host_result::short_transfer},
                 {"setftime", "open_write", host_result::stamp_lost},
                 {"fsync", "open_write", host_result::not_flushed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        reset_host_now();
        ASSERT_TRUE(write_file_bytes(clr_path(), saved_file(2, stored)));
        ASSERT_GT(offset_now(), 9);
        const int descriptors = open_descriptors();
        {
            service_faults faults(run_files());
            auto rule = faults.at(c.service);
            if (*c.after) rule.after(c.after);
            rule.fail();
            EXPECT_EQ(write_now(write_mode::restore), c.result);
        }
        EXPECT_EQ(open_descriptors(), descriptors);
        expect_untouched();
    }
    // No table in the host.
    reset_host_now();
    sample_host no_table;
    no_table.offset = -1000;
    make_host(no_table);
    EXPECT_NE(write_now(write_mode::restore), host_result::done);
    expect_untouched();
}

TEST_F(host_restore, ThreeRegionHostSavesZerosForTheFourthRecord) {
    sample_host old_host;
    old_host.version = 3;
    make_host(old_host);
    const bytes_t after_table(original.begin() + host.offset + 160,
                              original.begin() + host.offset + 200);
    ASSERT_TRUE(
        std::none_of(after_table.begin(), after_table.end(), [](uint8_t b) { return b == 0; }));

    unpack_record(record_of(0x21).data(), cols());
    edit_region(1);
    ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
    bytes_t saved = read_file(clr_path());
    ASSERT_EQ(saved.size(), 161u);
    EXPECT_EQ(saved[0], 1);
    bytes_t now = read_file(host_path());
    EXPECT_TRUE(std::equal(saved.begin() + 1, saved.begin() + 121, now.begin() + host.offset + 40));
    EXPECT_TRUE(std::all_of(saved.begin() + 121, saved.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(host_restore, RestoreWritesOnlyTheRecordsTheHostHasAndSkipsZeroRecords) {
    const region_record zero{};
    struct {
        const char* what;
        int version;
        std::array<region_record, 4> records;
        std::vector<int> written; // regions that must come from the file
    } cases[] = {
        {"saved from a three-region host into a four-region one",
         4,
         {stored[0], stored[1], stored[2], zero},
         {1, 2, 3}},
        {"four records into a three-region host", 3, stored, {1, 2, 3}},
        {"a zero record in the middle", 4, {stored[0], stored[1], zero, stored[3]}, {1, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        sample_host h;
        h.version = c.version;
        make_host(h);
        ASSERT_TRUE(write_file_bytes(clr_path(), saved_file(2, c.records)));
        EXPECT_EQ(write_now(write_mode::restore), host_result::done);
        bytes_t expected = original;
        for (int n : c.written)
            std::memcpy(&expected[host.record_at(n)], c.records[n - 1].data(), record_size);
        EXPECT_EQ(read_file(host_path()), expected);
        EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
    }
}

TEST_F(host_restore, EndingSignalsWaitForTheRestore) {
    ASSERT_TRUE(write_file_bytes(clr_path(), saved_file(2, stored)));
    ASSERT_GT(offset_now(), 9);
    struct sigaction act {
    }, old{};
    act.sa_handler = count_signal;
    sigaction(SIGTERM, &act, &old);
    int seen_inside = -1;
    {
        service_faults faults(run_files());
        faults.at("open_write").run([] {
            raise(SIGTERM);
            return false;
        });
        faults.at("setftime").run([&] {
            seen_inside = signals_seen;
            return false;
        });
        EXPECT_EQ(restore_file_now(), host_result::done);
    }
    EXPECT_EQ(seen_inside, 0);
    EXPECT_EQ(signals_seen, 1);
    EXPECT_EQ(read_file(host_path()), with_records(stored, 1, 4));
    sigaction(SIGTERM, &old, nullptr);
}

} // namespace
