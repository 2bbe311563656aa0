/*
 * Collects one finished message per reported write in a function-local list and holds it until
 * print_written sends the batch to standard output and empties the list. Region reports take their
 * bracketed part from a byte comparison with the predefined schemes. forget_written drops pending
 * lines unprinted.
 */
#include "host/written.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/schemes.h"

namespace {

std::vector<std::string>& kept_lines() {
    static std::vector<std::string> lines;
    return lines;
}

std::string scheme_label(const uint8_t* record) {
    for (int scheme = 0; scheme < scheme_count; ++scheme) {
        auto bytes = scheme_record(scheme);
        // The first match wins. The record must be readable for the scheme's full length; an empty
        // result makes written_line omit the brackets.
        if (std::memcmp(bytes.data(), record, bytes.size()) == 0) return scheme_name(scheme);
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

void report_region_written(region r, const uint8_t* record) {
    report_written(facts_of(r).name, scheme_label(record));
}

void print_written() {
    for (const std::string& line : kept_lines())
        std::fputs(line.c_str(), stdout);
    kept_lines().clear();
    std::fflush(stdout);
}

void forget_written() {
    kept_lines().clear();
}
