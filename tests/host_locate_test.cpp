// Finding the host executable and its colour table.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "sample/host_fillers.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "scan/signature_scan.h"
#include "support/program.h"

namespace {

constexpr long block = search_block;

// Region records with no zero byte but the unused ones, and with byte 7 of the
// first one set, so that a table matches at its lead record only and not
// again 40 bytes further on.
std::array<region_record, 4> table_regions() {
    std::array<region_record, 4> regions{};
    for (int n = 0; n < 4; ++n) {
        for (int i = 0; i < 40; ++i)
            regions[n][i] = static_cast<uint8_t>(0x10 * (n + 1) + i % 15 + 1);
        for (int unused : {6, 7, 30, 31})
            regions[n][unused] = 0;
    }
    regions[0][7] = 0x17;
    return regions;
}

// Filler bytes without a zero, with colour tables at the given offsets.
std::vector<uint8_t> host_bytes(size_t size, const std::vector<long>& tables,
                                const std::array<region_record, 4>& regions = table_regions()) {
    sample_host host;
    host.size = size;
    host.offset = -1000; // no table of its own
    std::vector<uint8_t> bytes = sample_host_bytes(host);
    for (long at : tables)
        place_sample_table(bytes, at, regions, 4);
    return bytes;
}

std::string cwd() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::filesystem::canonical(buffer).string() : "";
}

class host_locate : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        run_files().test_seams() = {};
    }
    void TearDown() override {
        run_files().test_seams() = {};
        program_test::TearDown();
    }
    void write_host(const std::vector<uint8_t>& bytes, const std::string& name = "VUDIDU.EXE") {
        ASSERT_TRUE(write_file_bytes(scratch.file(name), bytes));
    }
};

struct search_case {
    const char* what;
    size_t size;
    std::vector<long> tables;
    long expected; // 0: no table found
};

TEST_F(host_locate, TableSearchFollowsTheBlocksBackwardsFromTheEnd) {
    const long F = 100000;
    const long s1 = F - block + 40, s2 = F - 2 * block + 40;
    std::vector<search_case> cases = {
        {"lead record at the start of block 1", F, {s1}, s1},
        {"last tested byte just before block 1", F, {s1 - 152, 20000}, s1 - 152},
        {"last tested byte the first of block 1: crosses", F, {s1 - 151, 20000}, 20000},
        {"lead record 7 before block 1: crosses", F, {s1 - 7, 20000}, 20000},
        {"table ending at the end of the file", F, {F - 152}, F - 152},
        {"two in the last block: the lower", F, {90000, 80000}, 80000},
        {"the last block beats a lower one earlier", F, {50000, 75000}, 75000},
        {"before the last complete block: never scanned", F, {3000}, 0},
        {"no table at all", F, {}, 0},
        {"file of 30680 bytes: one block", 30680, {100}, 100},
        {"file of 30679 bytes: nothing scanned", 30679, {100}, 0},
    };
    for (long d = 1; d <= 6; ++d) {
        cases.push_back({"lead record 1-6 before block 1", F, {s1 - d}, s1 - d});
        cases.push_back({"lead record 1-6 before block 2", F, {s2 - d}, s2 - d});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", first table at " +
                     std::to_string(c.tables.empty() ? -1 : c.tables[0]));
        reset_host_now();
        write_host(host_bytes(c.size, c.tables));
        int64_t found = offset_now();
        if (c.expected == 0) {
            EXPECT_LE(found, 9);
            EXPECT_EQ(table().offset, 0);
        } else {
            EXPECT_EQ(found, c.expected);
            EXPECT_EQ(table().offset, c.expected);
        }
    }
}

struct signature_case {
    int record; // 0 the lead record, 1-4 the regions
    int byte;
    uint8_t value;
    bool found;
};

TEST_F(host_locate, SignatureTestsOnlyItsOwnBytes) {
    const signature_case cases[] = {
        {0, 10, 0x00, false}, {0, 6, 0x01, false}, {0, 7, 0x01, false}, {0, 31, 0x01, false},
        {1, 9, 0x00, false},  {2, 9, 0x00, false}, {3, 9, 0x00, false}, {3, 30, 0x01, false},
        {0, 0, 0x00, true},   {0, 9, 0x00, true},  {1, 10, 0x00, true}, {2, 7, 0x44, true},
        {4, 9, 0x00, true},   {4, 6, 0x01, true},
    };
    const long table = 80000;
    for (const auto& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.record) + " byte " + std::to_string(c.byte));
        reset_host_now();
        std::vector<uint8_t> bytes = host_bytes(100000, {table});
        bytes[table + 40 * c.record + c.byte] = c.value;
        write_host(bytes);
        if (c.found) {
            EXPECT_EQ(offset_now(), table);
        } else {
            EXPECT_LE(offset_now(), 9);
        }
    }
}

TEST_F(host_locate, TableNextToRunsOfZerosIsFound) {
    // Executables hold long runs of zeros; the lead record's untested bytes may
    // be part of one.
    const long table = 80000;
    struct {
        const char* what;
        long zeros_from, zeros_to; // made 0, relative to the lead record
        size_t filler_zero_every;  // 0: no other zeros
    } cases[] = {
        {"zeros up to the lead record's byte 8", -100, 8, 0},
        {"zeros up to its byte 10 (8 and 9 zero too)", -100, 10, 0},
        {"zeros up to its byte 6", -37, 6, 0},
        {"only the lead record's bytes 0-5", 0, 6, 0},
        {"a file of zeros with a table in it", 0, 0, 1},
        {"every third byte zero", 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_host_now();
        std::vector<uint8_t> bytes = host_bytes(100000, {});
        if (c.filler_zero_every)
            for (size_t i = 0; i < bytes.size(); i += c.filler_zero_every)
                bytes[i] = 0;
        place_sample_table(bytes, table, table_regions(), 4);
        for (long i = c.zeros_from; i < c.zeros_to; ++i)
            bytes[table + i] = 0;
        write_host(bytes);
        EXPECT_EQ(offset_now(), table);
    }
}

// The signature straight from its description, over records R0-R3 40 bytes
// apart: bytes 6, 7, 30, 31 of R0 zero and its byte 10 not; bytes 6, 30, 31
// of R1-R3 zero and their byte 9 not. `tested` is R0's byte 6, the first
// byte tested; R0 may begin before the bytes at hand.
bool reference_signature(const uint8_t* tested) {
    auto byte = [&](int record, int n) { return tested[40 * record + n - 6]; };
    if (byte(0, 6) || byte(0, 7) || byte(0, 30) || byte(0, 31) || !byte(0, 10)) return false;
    for (int r = 1; r <= 3; ++r)
        if (byte(r, 6) || byte(r, 30) || byte(r, 31) || !byte(r, 9)) return false;
    return true;
}

// Position by position: the first tested byte of the lowest match in the
// `length` bytes of the block at file offset `start` whose tested bytes all
// lie in the block and whose lead record does not begin before the file;
// -1 for none.
long reference_block_scan(const uint8_t* bytes, long length, long start) {
    for (long c = 0; c + signature_span <= length; ++c)
        if (start + c - 6 >= 0 && reference_signature(bytes + c)) return c;
    return -1;
}

// Block by block from the end of the file; 0 when no usable table is found.
long reference_search(const std::vector<uint8_t>& f) {
    const long size = static_cast<long>(f.size());
    for (long start = size - block + 40; start >= 0; start -= block) {
        long c = reference_block_scan(f.data() + start, std::min(block, size - start), start);
        if (c >= 0) return start + c - 6 >= 10 ? start + c - 6 : 0;
    }
    return 0;
}

// A table somewhere, often where the tie-breaks and the block edges matter:
// across or just inside a block's edge, or at the end of the file.
long table_place(std::mt19937& random, long size) {
    auto any = [&](long lo, long hi) {
        return std::uniform_int_distribution<long>(lo, hi)(random);
    };
    switch (any(0, 3)) {
    case 0: { // near the start of a block
        long k = any(1, std::max(1L, size / block));
        return size - k * block + 40 + any(-12, 12);
    }
    case 1: { // near its end: the last tested byte is lead + 151
        long k = any(1, std::max(1L, size / block));
        return size - (k - 1) * block + 40 - 152 + any(-6, 6);
    }
    case 2:
        return size - 152 - any(0, 3);
    default:
        return any(-20, size);
    }
}

TEST_F(host_locate, SearchFindsWhatAPlainSearchBlockByBlockFinds) {
    // Every kind of filler, hosts of up to about three runs of blocks, and up
    // to three tables each; the whole table or only its tested bytes.
    std::mt19937 random(4711);
    const long sizes[] = {30679, 30680, 30681, 61400, 100000, 250000, 1000000, 2100000};
    int found_some = 0;
    for (host_filler filler : all_host_fillers)
        for (long size : sizes)
            for (int round = 0; round < 3; ++round) {
                std::vector<uint8_t> bytes(static_cast<size_t>(size));
                fill_host(bytes, filler, static_cast<uint32_t>(random()));
                const int tables = static_cast<int>(random() % 4);
                std::vector<long> places;
                for (int t = 0; t < tables; ++t) {
                    long at = table_place(random, size);
                    places.push_back(at);
                    place_sample_table(bytes, at, table_regions(), 4);
                }
                const long expected = reference_search(bytes);
                std::string where;
                for (long at : places)
                    where += " " + std::to_string(at);
                SCOPED_TRACE(std::string(host_filler_name(filler)) + ", " + std::to_string(size) +
                             " bytes, tables at" + where);
                write_host(bytes);
                reset_host_now();
                const int64_t found = offset_now();
                if (expected == 0) {
                    EXPECT_GE(found, 1);
                    EXPECT_LE(found, 9);
                    EXPECT_EQ(table().offset, 0);
                } else {
                    EXPECT_EQ(found, expected);
                    EXPECT_EQ(table().offset, expected);
                    ++found_some;
                }
            }
    EXPECT_GT(found_some, 20); // the cases do reach the tables
}

TEST_F(host_locate, EveryFormOfTheBlockScanAgreesWithThePlainScan) {
    // One block at a time, each form of the vector code this processor has:
    // any length, any block start near the file's start, tables on the
    // edges of the bitmap's words and of the block, several per block.
    std::mt19937 random(1234);
    auto any = [&](long lo, long hi) {
        return std::uniform_int_distribution<long>(lo, hi)(random);
    };
    auto bitmaps = std::make_unique<signature_bitmaps>();
    std::vector<uint8_t> bytes(block);
    std::vector<signature_code> codes(std::begin(all_signature_codes),
                                      std::end(all_signature_codes));
    codes.push_back(signature_code::best);
    for (signature_code code : codes) {
        if (!signature_code_available(code)) continue;
        for (int round = 0; round < 400; ++round) {
            const host_filler filler = all_host_fillers[round % 4];
            fill_host(bytes, filler, static_cast<uint32_t>(round));
            const long length = round % 5 == 0 ? block : any(0, block);
            const long start = round % 7 == 0 ? any(0, 8) : 1000000;
            for (long t = any(0, 3); t > 0; --t) {
                long c = round % 3 == 0 ? 64 * any(0, 480) + any(-2, 1) : any(0, length);
                if (round % 11 == 0) c = length - signature_span + any(-2, 2);
                if (round % 7 == 0) c = any(0, 7); // its lead record may begin before the file
                place_sample_table(bytes, c - 6, table_regions(), 4);
            }
            const long first = std::max(0L, 6 - start);
            SCOPED_TRACE(std::string("code ") + signature_code_name(code) + ", round " +
                         std::to_string(round) + ", " + host_filler_name(filler) + ", length " +
                         std::to_string(length) + ", start " + std::to_string(start));
            const long expected = reference_block_scan(bytes.data(), length, start);
            EXPECT_EQ(scan_signature(bytes.data(), length, first, *bitmaps, code), expected);
            if (code == signature_code::best) {
                for (long c = 0; c + signature_span <= length; c += expected > 0 ? 1 : 61) {
                    ASSERT_EQ(signature_matches(bytes.data() + c),
                              reference_signature(bytes.data() + c))
                        << "at " << c;
                }
            }
        }
    }
}

TEST_F(host_locate, EveryCodeFindsATableInEveryWordOfAWholeBlock) {
    // A whole block is scanned in stages that start and stop at different
    // words: one table at a time among bytes that are never 0, its first
    // tested byte at each end of every word; with the table's last tested
    // byte the block's last, and one byte past it.
    auto bitmaps = std::make_unique<signature_bitmaps>();
    std::vector<uint8_t> clean(block), bytes(block);
    fill_host(clean, host_filler::random_nonzero, 99);
    const long last = block - signature_span;
    std::vector<long> places = {last};
    for (long c = 0; c <= last; c += 64) {
        places.push_back(c);
        places.push_back(std::min(c + 63, last));
    }
    for (signature_code code : all_signature_codes) {
        if (!signature_code_available(code)) continue;
        for (long c : places) {
            bytes = clean;
            place_sample_table(bytes, c - signature_lead_byte, table_regions(), 4);
            const long expected = reference_block_scan(bytes.data(), block, 1000000);
            ASSERT_EQ(expected, c);
            EXPECT_EQ(scan_signature(bytes.data(), block, 0, *bitmaps, code), c)
                << signature_code_name(code) << ", table at " << c;
        }
        // Its last tested byte one past the block: no match at all.
        std::vector<uint8_t> longer = clean;
        longer.push_back(0x55);
        place_sample_table(longer, last + 1 - signature_lead_byte, table_regions(), 4);
        ASSERT_EQ(reference_block_scan(longer.data(), block, 1000000), -1);
        EXPECT_EQ(scan_signature(longer.data(), block, 0, *bitmaps, code), -1)
            << signature_code_name(code);
    }
}

TEST(signature_code, DovarizScanForcesAnyCodeThisProcessorRuns) {
    // The variable names one code; one this processor does not run, a wrong
    // spelling or none leaves the fastest it runs.
    const signature_code fastest = signature_code_chosen(nullptr);
    EXPECT_TRUE(signature_code_available(fastest));
    EXPECT_NE(fastest, signature_code::best);
    for (signature_code code : all_signature_codes) {
        SCOPED_TRACE(signature_code_name(code));
        const signature_code chosen = signature_code_chosen(signature_code_name(code));
        EXPECT_EQ(chosen, signature_code_available(code) ? code : fastest);
    }
    EXPECT_EQ(signature_code_chosen("portable"), signature_code::portable);
    for (const char* wrong : {"", "AVX2", "best", "neon2", "sse"})
        EXPECT_EQ(signature_code_chosen(wrong), fastest) << wrong;
#if defined(__x86_64__)
    EXPECT_TRUE(signature_code_available(signature_code::sse2));
    EXPECT_FALSE(signature_code_available(signature_code::neon));
#elif defined(__aarch64__)
    EXPECT_TRUE(signature_code_available(signature_code::neon));
    EXPECT_EQ(fastest, signature_code::neon);
#endif
}

TEST_F(host_locate, TableAtTheVeryStartIsNoUsableTable) {
    // One block covers a file of 30680 bytes from its first byte. A table in
    // the first ten bytes is a failure, never 0 (which would read as success).
    for (long at : {10L, 9L, 0L, -3L}) {
        SCOPED_TRACE(at);
        reset_host_now();
        write_host(host_bytes(30680, {at}));
        int64_t found = offset_now();
        if (at >= 10) {
            EXPECT_EQ(found, at);
        } else {
            EXPECT_GE(found, 1);
            EXPECT_LE(found, 9);
            EXPECT_EQ(table().offset, 0);
        }
    }
}

TEST_F(host_locate, OffsetIsSearchedOncePerRun) {
    write_host(host_bytes(100000, {80000}));
    service_faults faults(run_files());
    ASSERT_EQ(offset_now(), 80000);
    const int opened = faults.count("open_read");
    EXPECT_GE(opened, 1);
    // Another host in its place: the remembered offset stands, nothing is opened.
    write_host(host_bytes(100000, {60000}));
    EXPECT_EQ(offset_now(), 80000);
    EXPECT_EQ(faults.count("open_read"), opened);
}

TEST_F(host_locate, FailureIsNotRemembered) {
    EXPECT_EQ(offset_now(), 1); // no host
    write_host(host_bytes(100000, {}));
    EXPECT_LE(offset_now(), 9); // no table
    write_host(host_bytes(100000, {70000}));
    {
        service_faults faults(run_files());
        faults.at("seek").fail();
        EXPECT_EQ(offset_now(), 2);
    }
    EXPECT_EQ(table().offset, 0);
    EXPECT_EQ(offset_now(), 70000);
}

TEST_F(host_locate, ReadErrorCountsOnlyWhereTheSearchReachesIt) {
    // Block by block from the end, a table in the last block is found before
    // an earlier block is ever read; a read error there must not matter.
    struct {
        long table;
        int failing_read; // 0: every read
        int32_t expected;
    } cases[] = {{75000, 1, 75000}, {10000, 1, 10000}, {75000, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        reset_host_now();
        write_host(host_bytes(100000, {c.table}));
        service_faults faults(run_files());
        faults.at("read").call(c.failing_read).fail();
        EXPECT_EQ(offset_now(), c.expected);
    }
}

TEST_F(host_locate, HostIsFoundHereWhateverItsCase) {
    write_host(host_bytes(50000, {}), "vudidu.exe");
    EXPECT_EQ(find_now(), host_result::done);
    EXPECT_EQ(table().entry.size, 50000u);
    EXPECT_EQ(cwd(), std::filesystem::canonical(scratch.native()).string());
}

TEST_F(host_locate, HostAlongPathBecomesCurrent) {
    std::filesystem::create_directory(scratch.file("qm"));
    sample_host host;
    ASSERT_TRUE(write_sample_host(scratch.file("qm/VUDIDU.EXE"), host));
    setenv("PATH", (scratch.file("nowhere") + ":" + scratch.file("qm")).c_str(), 1);
    service_faults faults(run_files()); // records the calls only
    EXPECT_EQ(find_now(), host_result::done);
    EXPECT_EQ(faults.count("chdir"), 1); // entered once, not again
    EXPECT_EQ(cwd(), std::filesystem::canonical(scratch.file("qm")).string());
    EXPECT_EQ(table().entry.size, host.size);
    EXPECT_EQ(table().entry.date, (1993 - 1980) * 512 + 5 * 32 + 14);
}

TEST_F(host_locate, OffsetSearchFindsTheHostAlongPathItself) {
    std::filesystem::create_directory(scratch.file("qm"));
    ASSERT_TRUE(write_file_bytes(scratch.file("qm/VUDIDU.EXE"), host_bytes(100000, {85000})));
    setenv("PATH", scratch.file("qm").c_str(), 1);
    EXPECT_EQ(offset_now(), 85000);
}

TEST_F(host_locate, HostInTheRootOfAMappedDriveMakesThatDriveCurrent) {
    std::filesystem::create_directory(scratch.file("d"));
    ASSERT_TRUE(write_sample_host(scratch.file("d/VUDIDU.EXE"), sample_host{}));
    setenv("DOVARIZ_DRIVES", ("D=" + scratch.file("d")).c_str(), 1);
    fresh_files();
    setenv("PATH", scratch.file("d").c_str(), 1);
    service_faults faults(run_files()); // records the calls only
    EXPECT_EQ(find_now(), host_result::done);
    EXPECT_EQ(faults.count("chdir"), 2); // "D:" refused, then "D:\"
    EXPECT_EQ(run_files().getdisk(), 3);
    EXPECT_EQ(cwd(), std::filesystem::canonical(scratch.file("d")).string());
    EXPECT_EQ(table().entry.size, sample_host{}.size);
    unsetenv("DOVARIZ_DRIVES");
}

TEST_F(host_locate, HostMissingOrItsDirectoryRefused) {
    EXPECT_EQ(find_now(), host_result::unavailable);
    std::filesystem::create_directory(scratch.file("qm"));
    ASSERT_TRUE(write_sample_host(scratch.file("qm/VUDIDU.EXE"), sample_host{}));
    setenv("PATH", scratch.file("qm").c_str(), 1);
    service_faults faults(run_files());
    faults.at("chdir").call(0).fail();
    EXPECT_EQ(find_now(), host_result::not_placed);
}

TEST_F(host_locate, InfoGivesSizeDateTimeAndOffset) {
    struct {
        int year, month, day, hour, minute;
        const char* date;
        const char* time;
    } cases[] = {{1993, 5, 14, 15, 22, "5/14/93", "15:22"},
                 {2005, 3, 7, 9, 5, "3/7/105", "9:5"},
                 {1999, 12, 31, 0, 0, "12/31/99", "0:0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        reset_host_now();
        sample_host host;
        host.year = c.year, host.month = c.month, host.day = c.day;
        host.hour = c.hour, host.minute = c.minute, host.second = 30;
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        host_info info;
        EXPECT_EQ(get_info(store(), info), host_result::done);
        EXPECT_EQ(info.size, static_cast<int64_t>(host.size));
        EXPECT_EQ(info.date, c.date);
        EXPECT_EQ(info.time, c.time);
        EXPECT_EQ(info.offset, host.offset);
    }
}

TEST_F(host_locate, InfoFailsWithoutAHostOrATable) {
    host_info info;
    info.size = info.offset = -1;
    EXPECT_EQ(get_info(store(), info), host_result::unavailable); // no host
    write_host(host_bytes(100000, {}));
    EXPECT_EQ(get_info(store(), info), host_result::unavailable); // no table
    EXPECT_EQ(info.offset, -1) << "nothing is filled in on a failure";
    EXPECT_EQ(info.size, -1);
}

} // namespace
