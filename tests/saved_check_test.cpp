// Colours that would hide the host's colour table are never written: a
// saved-colours file is checked before a restore touches the host, and the
// keywords never write such a record.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/schemes.h"
#include "formats/saved_check.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/host_file.h"
#include "support/program.h"
#include "support/saved_files.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// The tests look up their expectations through record_index(place), so they do not depend on the
// order here.
constexpr region every_region[] = {region::bw, region::color1, region::laptop, region::color2};

run_result run_keyword(const char* word) {
    return run_printing({word});
}

// Changes one byte of a good record at a time. A value other than 0 in byte 6, 30 or 31, or
// exactly 0x00 in byte 9, hides the table in regions 1 to 3; nothing tried here hides it in region
// 4. Byte 9 at 0x80 is also black on black to the eye, but with the blink bit set it is not 0x00
// and does no harm.
TEST(lockout, ARecordHidesTheTableOnlyWhereTheSignatureLooks) {
    const region_record good = record_of(0x11);
    struct case_ {
        const char* what;
        // The byte to change and its new value; -1 leaves the record as record_of made it, and the
        // value is then ignored.
        int byte, value;
        // Indexed by record_index, which counts from 1, so element 0 is only a filler.
        bool hides[5]; // by region 1-4
    } cases[] = {
        {"as written", -1, 0, {false, false, false, false, false}},
        {"black on black for the dialog boxes' inverse colours",
         9,
         0x00,
         {false, true, true, true, false}},
        {"blinking black on black is not black on black",
         9,
         0x80,
         {false, false, false, false, false}},
        {"byte 6 not 0", 6, 0x17, {false, true, true, true, false}},
        {"byte 30 not 0", 30, 0x01, {false, true, true, true, false}},
        {"byte 31 not 0", 31, 0x01, {false, true, true, true, false}},
        {"byte 7 is not looked at", 7, 0x01, {false, false, false, false, false}},
        {"other black on black fields do not matter", 8, 0x00, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        // A new copy for each case, so that one case's change does not carry over to the next.
        region_record r = good;
        if (c.byte >= 0) r[c.byte] = static_cast<uint8_t>(c.value);
        for (region place : every_region)
            EXPECT_EQ(hides_table(r.data(), place), c.hides[record_index(place)])
                << c.what << ", region " << record_index(place);
    }
}

// Goes up to scheme_count, so a scheme added later is checked as well without touching this test.
TEST(lockout, NoSchemeHidesTheTableInAnyRegion) {
    for (int s = 0; s < scheme_count; ++s) {
        auto record = scheme_record(s);
        for (region place : every_region)
            EXPECT_FALSE(hides_table(record.data(), place))
                << "scheme " << s << ", region " << record_index(place);
    }
}

// Keeps a sample host in the scratch directory together with its bytes and time as first written,
// so a test can run a keyword and then tell whether the host was touched. make_host writes the
// file and renews that baseline; a test that changes the host or needs another version must call
// it again before comparing.
class saved_colours_check : public program_test {
  protected:
    sample_host host;
    bytes_t original;
    timespec stamp{};
    // Each record is made from a different value, so one that lands in another region's place
    // would show.
    const std::array<region_record, 4> stored = {record_of(0x11), record_of(0x41), record_of(0x71),
                                                 record_of(0xA1)};

    void SetUp() override {
        program_test::SetUp();
        make_host(host);
    }
    // A failed ASSERT_TRUE returns from this function only: the caller carries on, with the
    // earlier baseline still in original and stamp.
    void make_host(const sample_host& h) {
        host = h;
        const written_host made = write_host_file(host_path(), h);
        ASSERT_TRUE(made.ok);
        original = made.bytes;
        stamp = made.stamp;
    }
    std::string host_path() const { return scratch.file("VUDIDU.EXE"); }
    std::string clr_path() const { return scratch.file("DOVARIZ.CLR"); }
    // The bytes alone would not show a host rewritten with the same contents, so its time must
    // also stand still, and no VUDIDU.BAK may have appeared.
    void expect_host_untouched() {
        EXPECT_TRUE(read_file(host_path()) == original) << "the host changed";
        EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
        EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
    }
};

// A file this program would not have written restores nothing: the host stays
// byte for byte as it was (it is not even opened for writing), the status is
// 1, and one line says why. So does a good file with nothing for this host.
TEST_F(saved_colours_check, BadFilesRestoreNothingAndSayWhy) {
    // An all-zero record stands for a region with nothing saved.
    const region_record zero{};
    // Starts from a good file for region 2 and makes one change, so that each case has a single
    // fault to report.
    auto with = [&](std::function<void(bytes_t&)> change) {
        bytes_t file = saved_file(2, stored);
        change(file);
        return file;
    };
    // The file is one region byte and then four records of 40 bytes, 161 in all. Byte 30 of region
    // 3 is therefore at 1 + 80 + 30 = 111.
    auto set = [&](int region, int byte, uint8_t value) {
        return with([=](bytes_t& f) { f[1 + 40 * (region - 1) + byte] = value; });
    };
    struct case_ {
        const char* what;
        // False means no file at all, which has a message of its own, apart from that of an empty
        // file.
        bool present;
        bytes_t file;
        std::string line;
        // Only the last case sets 3. Its file is sound and it is the host that lacks the region,
        // so the count of opens for writing is not checked there; the host must still be
        // unchanged.
        int version = 4; // the file itself is at fault: the host is never opened for writing
    } cases[] = {
        {"no saved-colours file",
         false,
         {},
         "Nothing restored: DOVARIZ.CLR cannot be found or read beside VUDIDU.EXE.\n"},
        {"empty", true, {}, "Nothing restored: DOVARIZ.CLR has 0 bytes; saved colors take 161.\n"},
        {"100 bytes", true, with([](bytes_t& f) { f.resize(100); }),
         "Nothing restored: DOVARIZ.CLR has 100 bytes; saved colors take 161.\n"},
        {"one byte short", true, with([](bytes_t& f) { f.resize(160); }),
         "Nothing restored: DOVARIZ.CLR has 160 bytes; saved colors take 161.\n"},
        {"region byte 0", true, with([](bytes_t& f) { f[0] = 0; }),
         "Nothing restored: DOVARIZ.CLR names region 0; regions are 1 to 4.\n"},
        {"region byte 5", true, with([](bytes_t& f) { f[0] = 5; }),
         "Nothing restored: DOVARIZ.CLR names region 5; regions are 1 to 4.\n"},
        {"region byte 255", true, with([](bytes_t& f) { f[0] = 255; }),
         "Nothing restored: DOVARIZ.CLR names region 255; regions are 1 to 4.\n"},
        {"byte 6 of B&W", true, set(1, 6, 0x17),
         "Nothing restored: DOVARIZ.CLR is damaged (byte 6 of B&W is not 0).\n"},
        {"byte 7 of Color1", true, set(2, 7, 0x01),
         "Nothing restored: DOVARIZ.CLR is damaged (byte 7 of Color1 is not 0).\n"},
        {"byte 30 of Laptop", true, set(3, 30, 0xFF),
         "Nothing restored: DOVARIZ.CLR is damaged (byte 30 of Laptop is not 0).\n"},
        {"byte 31 of Color2", true, set(4, 31, 0x10),
         "Nothing restored: DOVARIZ.CLR is damaged (byte 31 of Color2 is not 0).\n"},
        {"black on black in B&W", true, set(1, 9, 0),
         "Nothing restored: black on black for Dialog Boxes, Inverse in B&W would lock DOVARIZ "
         "out.\n"},
        {"black on black in Laptop", true, set(3, 9, 0),
         "Nothing restored: black on black for Dialog Boxes, Inverse in Laptop would lock DOVARIZ "
         "out.\n"},
        {"the region byte and 160 zero bytes", true, saved_file(2, {zero, zero, zero, zero}),
         "Nothing restored: DOVARIZ.CLR holds no saved colors.\n"},
        {"only a fourth record, for a three-region host", true,
         saved_file(4, {zero, zero, zero, stored[3]}),
         "Nothing restored: VUDIDU.EXE has none of the regions saved in DOVARIZ.CLR.\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        sample_host h;
        h.version = c.version;
        make_host(h);
        // Clears away the file of the case before, so that a case without one finds none wherever
        // it stands in the table.
        std::remove(clr_path().c_str());
        if (c.present) {
            ASSERT_TRUE(write_file_bytes(clr_path(), c.file));
        }
        // No fault is set: the object is here to count the calls, and so it must exist before the
        // keyword runs.
        service_faults faults(run_files());
        run_result r = run_keyword("restore");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.line);
        if (c.version == 4) {
            EXPECT_EQ(faults.count("open_write"), 0) << "the host was opened for writing";
        }
        expect_host_untouched();
    }
}

// Runs restore on three acceptable files and works out the expected host byte by byte from the
// file, so bytes outside the saved records are checked to be unchanged too.
TEST_F(saved_colours_check, GoodFilesAreRestoredAndSaySo) {
    region_record black_dialog = stored[3];
    black_dialog[9] = 0; // the fourth region plays no part in finding the table
    const region_record zero{};
    struct case_ {
        const char* what;
        bytes_t file;
    } cases[] = {
        {"four records", saved_file(1, stored)},
        {"black on black in Color2",
         saved_file(4, {stored[0], stored[1], stored[2], black_dialog})},
        {"saved from a three-region host", saved_file(3, {stored[0], stored[1], stored[2], zero})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        // The restore before this one changed the host, so each case starts from a newly written
        // file and a new baseline.
        make_host(sample_host{});
        ASSERT_TRUE(write_file_bytes(clr_path(), c.file));
        run_result r = run_keyword("restore");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "VUDIDU.EXE: saved colours written (from DOVARIZ.CLR).\n");
        bytes_t expected = original;
        // Region n is at 1 + 40 * (n - 1) in the file but at host.offset + 40 * n in the host.
        // Region 2 thus goes from file byte 41 to host.offset + 80, and the 40 bytes at
        // host.offset itself are not part of any saved record.
        for (int n = 1; n <= 4; ++n) {
            const uint8_t* record = c.file.data() + 1 + 40 * (n - 1);
            // A record of zeros was never saved, so the host keeps its own there, as in region 4
            // of the file from a three-region host.
            if (std::any_of(record, record + 40, [](uint8_t b) { return b != 0; }))
                std::memcpy(&expected[host.offset + 40 * n], record, 40);
        }
        EXPECT_TRUE(read_file(host_path()) == expected);
    }
}

TEST_F(saved_colours_check, AFailedRestoreWriteIsReported) {
    ASSERT_TRUE(write_file_bytes(clr_path(), saved_file(2, stored)));
    service_faults faults(run_files());
    // The failure is tied to a write that follows open_write, so that the restore gets as far as
    // opening the host before it goes wrong.
    faults.at("write").after("open_write").fail();
    run_result r = run_keyword("restore");
    EXPECT_EQ(r.status, 1);
    // A failed write is reported in the same words as a host that cannot be found or opened.
    EXPECT_EQ(r.out, "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n");
}

// The keyword paths write through write_and_end, which refuses such a record as well.
TEST_F(saved_colours_check, AKeywordNeverWritesARecordThatHidesTheTable) {
    // write_and_end is called directly, not through a keyword, so the session flag, the colours
    // and the current directory it works from are set by hand first.
    sess().command_line = true;
    unpack_record(record_of(0x21).data(), cols());
    // Must come after unpack_record, which would overwrite both fields. Background 0 and
    // foreground 0 make the attribute 0x00 for the inverse dialog colours, the value refused in
    // byte 9.
    cols().dialog_back_inv = cols().dialog_fore_inv = 0;
    current_path(the_program());
    testing::internal::CaptureStdout();
    // status_of gives the exit status back as a value, so the test can release the captured output
    // and go on to its checks.
    int status = status_of([] { write_and_end(the_program()); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(
        out, "Nothing written: black on black for Dialog Boxes, Inverse would lock DOVARIZ out.\n");
    expect_host_untouched();
    // The refusal comes before any saving as well: no saved-colours file is left behind.
    EXPECT_FALSE(file_exists(clr_path()));
}

} // namespace
