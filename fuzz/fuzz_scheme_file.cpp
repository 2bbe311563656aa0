// The scheme-file reader over arbitrary text.
// Checks besides the sanitizers: a file that is read sets only bytes 0-255,
// each on a line of the file, in regions 1-4 named once; what it makes,
// written out again, reads back to the same records; a fault names a line
// of the file (or none) and holds nothing a terminal acts on, as the file's
// text in the form a terminal shows it does not.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "colour/scheme_file.h"
#include "console/shown_text.h"
#include "harness.h"

namespace {

// Well-formed UTF-8 without a control: what a terminal only shows.
PLAIN_CODE bool only_shown(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = con::utf8_length(text, at);
        if (length == 0 || con::control_code(con::utf8_code(text, at, length))) return false;
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(only_shown(con::shown_text(text)));
    scheme_file file;
    if (auto problem = parse_scheme_file(text, file)) {
        FUZZ_CHECK(problem->line >= 0 && problem->line <= lines);
        FUZZ_CHECK(!problem->what.empty());
        FUZZ_CHECK(only_shown(problem->what));
        return 0;
    }
    uint8_t block[160] = {};
    int seen = 0;
    for (const scheme_section& section : file.sections) {
        FUZZ_CHECK(section.region >= 1 && section.region <= 4);
        FUZZ_CHECK(!(seen >> section.region & 1));
        seen |= 1 << section.region;
        for (int i = 0; i < 40; ++i) {
            FUZZ_CHECK(section.value[i] >= -1 && section.value[i] <= 255);
            if (section.value[i] >= 0)
                FUZZ_CHECK(section.set_on[i] >= 1 && section.set_on[i] <= lines);
        }
        const uint8_t current[40] = {};
        const auto record = section_record(file, section, current);
        std::copy(record.begin(), record.end(), block + 40 * (section.region - 1));
    }
    scheme_file again;
    FUZZ_CHECK(!parse_scheme_file(scheme_file_text(file, block, 4), again));
    FUZZ_CHECK(again.sections.size() == 4);
    const uint8_t nothing[40] = {};
    for (const scheme_section& section : again.sections) {
        const auto record = section_record(again, section, nothing);
        FUZZ_CHECK(std::equal(record.begin(), record.end(), block + 40 * (section.region - 1)));
    }
    return 0;
}
