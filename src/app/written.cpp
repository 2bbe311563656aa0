/*
 * Collects lines about what was written into the host and prints them together later. Reports
 * append to one list shared by the whole process, print_written sends it to standard output and
 * empties it, and forget_written drops it unprinted. The names of regions and schemes are taken
 * from the editor's checkboxes, so messages match the screen.
 */
#include "app/written.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/schemes.h"
#include "editor/layout.h"

namespace {

std::vector<std::string>& kept_lines() {
    static std::vector<std::string> lines;
    return lines;
}

// A checkbox's label as the screen shows it, without its padding.
std::string label_of(const control& c) {
    std::string label = std::string(c.before) + c.hot + c.after;
    // For a label of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole
    // label is erased.
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}

std::string region_label(int region) {
    for (const control& c : controls)
        if (c.region != 0 && c.flag == region) return label_of(c);
    return "region " + std::to_string(region);
}

std::string scheme_label(const uint8_t* record) {
    // A record counts as a scheme only if every byte matches; otherwise the empty result leaves
    // the brackets out of the line.
    for (int scheme = 0; scheme < scheme_count; ++scheme) {
        auto bytes = scheme_record(scheme);
        if (std::memcmp(bytes.data(), record, bytes.size()) == 0)
            return label_of(scheme_box(scheme));
    }
    return "";
}

} // namespace

std::string written_line(const std::string& what, const std::string& how) {
    std::string line = "VUDIDU.EXE: " + what + " written";
    if (!how.empty()) line += " (" + how + ")";
    return line + ".\n";
}

void report_written(const std::string& what, const std::string& how) {
    kept_lines().push_back(written_line(what, how));
}

void report_region_written(int region, const uint8_t* record) {
    report_written(region_label(region), scheme_label(record));
}

void print_written() {
    for (const std::string& line : kept_lines())
        std::fputs(line.c_str(), stdout);
    // Emptied after printing, so that a second call does not repeat the lines.
    kept_lines().clear();
    std::fflush(stdout);
}

void forget_written() {
    kept_lines().clear();
}
