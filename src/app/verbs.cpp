// Which verb the command line names, and how many words it takes.
#include "app/verbs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/failure_causes.h"
#include "colour/field_keys.h"
#include "host/host.h"
#include "host/written.h"

namespace {

struct verb {
    const char* word;
    int least, most; // words after the verb
    int (*run)(program& p, const char* argument);
    bool (*takes)(const char* argument); // the word after the verb is one it knows; nullptr: any
};

bool region_word(const char* word) {
    return region_of_label(word) != 0;
}

const verb verbs[] = {
    {"SHOW", 0, 1, show_verb, region_word},
    {"EXPORT", 1, 1, export_verb, nullptr},
    {"IMPORT", 1, 1, import_verb, nullptr},
    {"UNDO", 0, 0, [](program& p, const char*) { return undo_verb(p); }, nullptr},
    {"HISTORY", 0, 0, [](program& p, const char*) { return history_verb(p); }, nullptr},
};

bool same_word(const char* given, const char* word) {
    for (; *given && *word; ++given, ++word) {
        char c = *given >= 'a' && *given <= 'z' ? static_cast<char>(*given - 'a' + 'A') : *given;
        if (c != *word) return false;
    }
    return *given == *word;
}

} // namespace

void print_problem(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}

int print_listing(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    print_problem(std::string("dovariz: the listing could not be written: ") +
                  std::strerror(errno) + ".");
    return 1;
}

void report_host_unreadable(program& p) {
    print_problem(read_failure);
    explain_read_failure(p.host);
}

bool run_verb(program& p, int argc, char** argv, int* status) {
    if (argc < 2) return false;
    const int words = argc - 2;
    for (const verb& v : verbs) {
        if (!same_word(argv[1], v.word) || words < v.least || words > v.most) continue;
        if (words > 0 && v.takes && !v.takes(argv[2])) continue;
        current_path(p);
        *status = v.run(p, words > 0 ? argv[2] : nullptr);
        set_path(p);
        return true;
    }
    return false;
}

int report_verb_write(program& p, host_result result, int regions, const std::string& how) {
    const int status = write_status(p.host, result);
    if (status != 1 && regions != 0) report_written(p.host.written, regions_text(regions), how);
    if (!report_write(p.host) && failed(result)) print_problem(write_failure);
    return status;
}
