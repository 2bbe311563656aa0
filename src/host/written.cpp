#include "host/written.h"

#include <cstring>

#include "colour/scheme_names.h"
#include "colour/schemes.h"

namespace {

std::string scheme_label(const uint8_t* record) {
    for (int scheme = 0; scheme < scheme_count; ++scheme) {
        auto bytes = scheme_record(scheme);
        if (std::memcmp(bytes.data(), record, bytes.size()) == 0) return scheme_title(scheme);
    }
    return "";
}

} // namespace

std::string written_line(const std::string& what, const std::string& how) {
    std::string line = "VUDIDU.EXE: " + what + " written";
    if (!how.empty()) line += " (" + how + ")";
    return line + ".\n";
}

void report_written(written_lines& lines, const std::string& what, const std::string& how) {
    lines.add(written_line(what, how));
}

void report_region_written(written_lines& lines, region r, const uint8_t* record) {
    report_written(lines, facts_of(r).name, scheme_label(record));
}
