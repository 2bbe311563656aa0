// Faults that fuzzing found, kept as plain cases.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "support/program.h"

namespace {

using bytes_t = std::vector<uint8_t>;

class fuzz_regression : public program_test {};

// A saved-colours file of four records that differ from the host's (bytes 6,
// 7, 30 and 31 of each 0, as this program writes them).
bytes_t saved_colours(uint8_t region) {
    bytes_t saved{region};
    for (int i = 0; i < 160; ++i) {
        const int b = i % 40;
        saved.push_back(b == 6 || b == 7 || b == 30 || b == 31 ? 0
                                                               : static_cast<uint8_t>(0x80 + b));
    }
    return saved;
}

// The signature needs only the first three region records, so a table may end
// closer to the end of the file than its fourth record reaches. The restore
// wrote the whole saved block all the same and made the host longer. Now it
// writes the records that lie within the file and leaves the rest alone
// (48 bytes cut is the most the signature allows).
TEST_F(fuzz_regression, restore_never_makes_the_host_grow) {
    for (long cut : {0L, 1L, 20L, 39L, 40L, 41L, 48L}) {
        SCOPED_TRACE("fourth record cut by " + std::to_string(cut) + " bytes");
        sample_host host;
        host.size = 40000;
        host.offset = static_cast<long>(host.size) - 200 + cut; // lead record + four regions
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        const bytes_t saved = saved_colours(2);
        ASSERT_TRUE(write_file_bytes(scratch.file("DOVARIZ.CLR"), saved));
        const bytes_t before = read_file(scratch.file("VUDIDU.EXE"));
        reset_run();
        catch_program_end();

        EXPECT_EQ(write_now(write_mode::restore), host_result::done);
        const bytes_t after = read_file(scratch.file("VUDIDU.EXE"));
        ASSERT_EQ(after.size(), before.size());
        // The whole records go in; the cut one and everything else stays.
        const long block = host.offset + 40;
        const long whole = (static_cast<long>(host.size) - block) / 40;
        for (long i = 0; i < static_cast<long>(after.size()); ++i) {
            const long record = i < block ? -1 : (i - block) / 40;
            if (record >= 0 && record < whole && record < 4)
                ASSERT_EQ(after[i], saved[1 + (i - block)]) << "byte " << i;
            else
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

// The same through the command line.
TEST_F(fuzz_regression, restore_keyword_keeps_the_size_of_a_host_with_a_cut_table) {
    sample_host host;
    host.size = 31000;
    host.offset = 31000 - 170;
    ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
    ASSERT_TRUE(write_file_bytes(scratch.file("DOVARIZ.CLR"), saved_colours(1)));
    EXPECT_EQ(run_printing({"restore"}).status, 0);
    EXPECT_EQ(read_file(scratch.file("VUDIDU.EXE")).size(), 31000u);
}

} // namespace
