// Writes the seed corpora and the host-file dictionary of the fuzz targets:
//   make_fuzz_corpus <fuzz folder>
// Seeds are small: key scripts for the editor; for the host files, a header
// and a window around a sample colour table that the header places in a large
// file of filler (see fuzz_host_files.cpp for the layout).
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "sample/sample_host.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string folder;
int failures = 0;

void put(const std::string& name, const bytes& content) {
    if (!write_file_bytes(folder + "/" + name, content)) {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
        ++failures;
    }
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Extended keys: 0, then the scan code.
const bytes f1 = {0, 59}, f2 = {0, 60}, up = {0, 72}, down = {0, 80}, left = {0, 75},
            right = {0, 77}, home = {0, 71}, end = {0, 79}, pgup = {0, 73}, pgdn = {0, 81},
            alt_b = {0, 48}, alt_l = {0, 38}, alt_1 = {0, 120}, alt_2 = {0, 121}, alt_o = {0, 24},
            alt_c = {0, 46}, alt_y = {0, 21};

void editor_seeds() {
    const bytes v4 = {0}, v3 = {1}, noback = {2};
    put("corpus_fuzz_editor/change_and_write", cat({v4, pgup, home, {10}}));
    put("corpus_fuzz_editor/noback_alt_o", cat({noback, end, pgdn, alt_o}));
    put("corpus_fuzz_editor/tab_to_ok", cat({v4, pgup, {9}, {13}}));
    put("corpus_fuzz_editor/walk_down_enter", cat({v4,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   right,
                                                   {13}}));
    put("corpus_fuzz_editor/switch_save_yes",
        cat({v4, pgup, alt_b, {13}, pgdn, alt_l, right, {13}}));
    put("corpus_fuzz_editor/switch_alt_y", cat({v4, home, alt_l, alt_y, alt_1, {27}}));
    put("corpus_fuzz_editor/switch_no_cancel",
        cat({v4, end, alt_2, {49}, pgup, alt_b, right, right, {13}}));
    put("corpus_fuzz_editor/v3_color2", cat({v3, pgup, alt_2, alt_b, {13}, {10}}));
    put("corpus_fuzz_editor/schemes",
        cat({v4, {17}, {18}, {30}, {31}, {33}, {50}, {9}, {32}, alt_c}));
    put("corpus_fuzz_editor/help_pages",
        cat({v4, f1, pgdn, pgdn, down, pgup, end, home, {27}, {13}}));
    put("corpus_fuzz_editor/preview", cat({v4, f2, right, down, {13}, {27}, left, up, {27}, {27}}));
    put("corpus_fuzz_editor/info", cat({v4, {113}, {32}, left, up, {13}}));
}

// The header of a host-file input; see fuzz_host_files.cpp.
bytes header(int clr, int setup, int fill, int fault, int before, int after, int more = 0) {
    return {static_cast<uint8_t>(clr),    static_cast<uint8_t>(setup),
            static_cast<uint8_t>(fill),   static_cast<uint8_t>(fault),
            static_cast<uint8_t>(before), static_cast<uint8_t>(before >> 8),
            static_cast<uint8_t>(after),  static_cast<uint8_t>(after >> 8),
            static_cast<uint8_t>(more)};
}

constexpr int lead_at = 16; // the lead record's place in a table window
constexpr int window = lead_at + 200 + 8;

// A sample table (version 3 or 4) with a few filler bytes around it.
bytes table_window(int version) {
    sample_host host;
    host.size = 1000;
    host.offset = 500;
    host.version = version;
    bytes all = sample_host_bytes(host);
    return bytes(all.begin() + 500 - lead_at, all.begin() + 500 - lead_at + window);
}

// A saved-colours file: the region byte, then the block (`length` bytes in
// all); the sample's records in reverse order, so that a restore changes them.
bytes saved_colours(int region, size_t length, int regions = 4) {
    bytes saved = {static_cast<uint8_t>(region)};
    auto records = sample_host::default_regions();
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 40; ++i)
            saved.push_back(r < regions ? static_cast<uint8_t>(records[3 - r][i]) : 0);
    saved.resize(length, 0x42);
    return saved;
}

// Code 0 in bits 0-1: version 2; 1-2 version 3; 3 version 4. Region in bits
// 2-3 (region - 1); bit 4: with backup.
int setup(int date, int region, bool backup) {
    return date | (region - 1) << 2 | (backup ? 16 : 0);
}

void host_file_seeds() {
    const bytes v4 = table_window(4), v3 = table_window(3);
    const int block = 30720;
    // The window's lead record lies `before` + lead_at into the file; block 1
    // starts at the file's size - 30680.
    auto after_for_lead = [&](int offset_from_block_start) {
        return block - 40 - offset_from_block_start - (window - lead_at);
    };
    const std::string d = "corpus_fuzz_host_files/";
    put(d + "last_block", cat({header(0, setup(3, 2, true), 0x90, 0, 31000, 1000), v4}));
    put(d + "restore_v4",
        cat({header(162, setup(3, 1, false), 0x90, 0, 31000, 500), saved_colours(2, 161), v4}));
    put(d + "restore_v3",
        cat({header(162, setup(2, 3, true), 0x5A, 0, 31000, 200), saved_colours(3, 161, 3), v3}));
    put(d + "restore_short",
        cat({header(101, setup(3, 4, false), 0x90, 0, 31000, 0), saved_colours(1, 100), v4}));
    put(d + "restore_long_region_9",
        cat({header(201, setup(3, 4, true), 0x90, 0, 31000, 40), saved_colours(9, 200), v4}));
    put(d + "lead_before_block",
        cat({header(0, setup(3, 2, true), 0x90, 0, 1000, after_for_lead(-3)), v4}));
    put(d + "across_blocks",
        cat({header(0, setup(3, 2, true), 0x90, 0, 1000, after_for_lead(-50)), v4}));
    put(d + "two_tables", cat({header(0, setup(3, 2, false), 0x90, 0, 31000, 3), v4, v4}));
    put(d + "too_small", cat({header(0, setup(3, 2, false), 0x90, 0, 0, 0), v4}));
    put(d + "zero_filler", cat({header(0, setup(3, 1, true), 0x00, 0, 40000, 2000), v4}));
    put(d + "version2",
        cat({header(162, setup(0, 2, true), 0x90, 0, 31000, 100), saved_colours(2, 161), v4}));
    put(d + "long_search", cat({header(0, setup(3, 2, true), 0xE9, 0, 100, 20000, 3), v4}));
    // Fillers whose zeros cost a search by runs of zeros the most.
    put(d + "word_filler", cat({header(0, setup(3, 2, true), 0x37, 0, 31000, 1000, 0x10), v4}));
    put(d + "adversarial_filler",
        cat({header(0, setup(3, 2, false), 0x37, 0, 31000, 1000, 0x20), v4}));
    put(d + "executable_filler",
        cat({header(0, setup(3, 2, true), 0x37, 0, 31000, 1000, 0x30), v4}));
    put(d + "adversarial_long_search",
        cat({header(0, setup(3, 2, true), 0x11, 0, 100, 20000, 0x23), v4}));
    for (int fault : {3, 9, 20, 40})
        put(d + "fault_" + std::to_string(fault),
            cat({header(162, setup(3, 2, true), 0x90, fault, 31000, 300), saved_colours(2, 161),
                 v4}));
}

// Dictionary entries in libFuzzer's format: "\xNN" for every byte.
void host_file_dictionary() {
    std::string text = "# Records of a sample colour table and saved-colours sizes.\n";
    auto entry = [&](const std::string& name, const bytes& value) {
        text += name + "=\"";
        char hex[5];
        for (uint8_t b : value) {
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            text += hex;
        }
        text += "\"\n";
    };
    region_record lead = sample_lead_record();
    entry("lead", bytes(lead.begin(), lead.end()));
    auto records = sample_host::default_regions();
    for (int r = 0; r < 4; ++r)
        entry("region" + std::to_string(r + 1), bytes(records[r].begin(), records[r].end()));
    entry("zeros", {0, 0});
    entry("saved_size", {162});
    FILE* f = std::fopen((folder + "/fuzz_host_files.dict").c_str(), "w");
    if (!f || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) ++failures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <fuzz folder>\n");
        return 2;
    }
    folder = argv[1];
    std::error_code ec;
    for (const char* dir : {"corpus_fuzz_editor", "corpus_fuzz_host_files"})
        std::filesystem::create_directories(folder + "/" + dir, ec);
    editor_seeds();
    host_file_seeds();
    host_file_dictionary();
    return failures == 0 ? 0 : 1;
}
