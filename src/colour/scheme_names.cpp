/*
 * Converts between scheme numbers, their titles and keywords, and the records that match them. The
 * names table is indexed by scheme number, so its rows must keep the order of scheme_id. Searches
 * run upwards and return the first match, or -1 for none.
 */
#include "colour/scheme_names.h"

#include <string>

#include "colour/schemes.h"

namespace {

struct scheme_name {
    const char* title;
    const char* word;
};
const scheme_name names[scheme_count] = {{"Default #1", "default1"}, {"Default #2", "default2"},
                                         {"Spring", "spring"},       {"Summer", "summer"},
                                         {"Fall", "fall"},           {"Winter", "winter"}};

} // namespace

const char* scheme_title(int scheme) {
    return scheme >= 0 && scheme < scheme_count ? names[scheme].title : "";
}

const char* scheme_word(int scheme) {
    return scheme >= 0 && scheme < scheme_count ? names[scheme].word : "";
}

// With scheme_spelling::any, "Default #1" loses its blank and "#" and becomes "default1"; with
// keyword nothing is dropped and it finds no scheme. Titles need no comparison of their own, since
// each reduces to its keyword.
int scheme_of_name(std::string_view name, scheme_spelling spelling) {
    std::string key;
    for (char c : name) {
        if (spelling == scheme_spelling::any &&
            (c == ' ' || c == '\t' || c == '-' || c == '_' || c == '#'))
            continue;
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (int scheme = 0; scheme < scheme_count; ++scheme)
        if (key == names[scheme].word) return scheme;
    return -1;
}

int scheme_of_record(const uint8_t* record) {
    for (int scheme = 0; scheme < scheme_count; ++scheme) {
        const auto bytes = scheme_record(scheme);
        bool same = true;
        for (int i = 0; i < record_size && same; ++i)
            same = is_unused_byte(i) || bytes[static_cast<size_t>(i)] == record[i];
        if (same) return scheme;
    }
    return -1;
}

int scheme_of_regions(const uint8_t* block, int regions) {
    int common = -1;
    for (int region = 1; region <= 4; ++region) {
        // Bit 0 stands for region 1, so a mask of 5 (binary 101) checks regions 1 and 3. A mask of
        // 0 checks none and gives -1.
        if (!(regions >> (region - 1) & 1)) continue;
        const int scheme = scheme_of_record(block + record_size * (region - 1));
        if (scheme < 0 || (common >= 0 && scheme != common)) return -1;
        common = scheme;
    }
    return common;
}
