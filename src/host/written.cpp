#include "host/written.h"

#include "colour/scheme_names.h"

namespace {

// A record that is a predefined scheme (every record written has 0 in the
// unused bytes, as the schemes do) is labelled with the scheme's title.
std::string scheme_label(const uint8_t* record) {
    const int scheme = scheme_of_record(record);
    return scheme >= 0 ? scheme_title(scheme) : "";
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
