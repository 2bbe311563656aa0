// Which verb the command line names, and how many words it takes.
#include "app/verbs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/failure_causes.h"
#include "app/mistakes.h"
#include "app/picture_verbs.h"
#include "colour/field_keys.h"
#include "colour/words.h"
#include "host/host.h"
#include "host/written.h"

namespace {

struct verb {
    const char* word;
    int least, most; // words after the verb
    int (*run)(program& p, const char* argument);
    // The mistake line of a word after the verb that it does not know, or
    // "" for one it takes; nullptr: it takes any.
    std::string (*refuses)(std::string_view argument);
    const char* argument; // what that word is, for a mistake line; nullptr: none
};

// The words stand in capitals because same_word raises only the typed side. A verb that takes a
// word also needs its argument text, which verb_mistake joins to its line.
const verb verbs[] = {
    {"SHOW", 0, 1, show_verb, region_word_mistake, "a region"},
    {"EXPORT", 1, 1, export_verb, nullptr, "a file name (- for standard output)"},
    {"IMPORT", 1, 1, import_verb, nullptr, "a file name (- for standard input)"},
    {"UNDO", 0, 0, [](program& p, const char*) { return undo_verb(p); }, nullptr, nullptr},
    {"HISTORY", 0, 0, [](program& p, const char*) { return history_verb(p); }, nullptr, nullptr},
};

bool same_word(const char* given, const char* word) {
    for (; *given && *word; ++given, ++word) {
        char c = *given >= 'a' && *given <= 'z' ? static_cast<char>(*given - 'a' + 'A') : *given;
        if (c != *word) return false;
    }
    // Both must end together: "sho" against "SHOW" leaves the loop with a zero facing the W, and
    // is no match.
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
    // Output is buffered, so a full disk may show only at the flush; ferror also catches a failure
    // from an earlier write.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    print_problem(std::string("dovariz: the listing could not be written: ") +
                  std::strerror(errno) + ".");
    return 1;
}

void report_host_unreadable(program& p) {
    print_problem(region_unreadable_line);
    explain_read_failure(p.host);
}

bool run_verb(program& p, int argc, char** argv, int* status) {
    if (argc < 2) return false;
    // Picture verbs go first so that show with --see is taken there, before the row for plain show
    // can turn it down.
    if (run_picture_verb(p, argc, argv, status)) return true;
    const int words = argc - 2;
    for (const verb& v : verbs) {
        // A verb with the wrong number of words is not run. The result is then false, and
        // verb_mistake, reading the same limits, can name the mistake.
        if (!same_word(argv[1], v.word) || words < v.least || words > v.most) continue;
        if (words > 0 && v.refuses && !v.refuses(argv[2]).empty()) continue;
        current_path(p);
        *status = v.run(p, words > 0 ? argv[2] : nullptr);
        set_path(p);
        return true;
    }
    return false;
}

std::vector<std::string> verb_words() {
    std::vector<std::string> words;
    for (const verb& v : verbs)
        words.push_back(ascii_lowered(v.word));
    for (const std::string& word : picture_verb_words())
        words.push_back(word);
    return words;
}

// Makes the same tests as run_verb, but to word the mistake. For "show a b" two words are given
// and one is the most, so the line is "'show' takes at most one word after it: a region". An empty
// result means the verb is unknown or nothing is wrong with its words.
std::string verb_mistake(const std::vector<std::string>& words) {
    for (const verb& v : verbs) {
        if (words.empty() || !same_word(words[0].c_str(), v.word)) continue;
        const std::string name = "'" + ascii_lowered(v.word) + "'";
        const int given = static_cast<int>(words.size()) - 1;
        if (given < v.least) return name + " needs a word after it: " + v.argument;
        if (given > v.most && v.most == 0) return name + " takes no word after it";
        if (given > v.most)
            return name +
                   (v.least == v.most ? " takes one word after it: "
                                      : " takes at most one word after it: ") +
                   v.argument;
        // The verb's own check supplies the line, the same check that made run_verb pass the verb
        // over.
        if (given > 0 && v.refuses) return v.refuses(words[1]);
        return "";
    }
    return "";
}

int report_verb_write(program& p, const write_report& written, int regions,
                      const std::string& how) {
    const int status = write_status(written);
    // Nothing is printed here: the report is kept in p.host.written, which end_program prints once
    // the terminal is closed. Status 1 or an empty set of regions leaves nothing to keep.
    if (status != 1 && regions != 0) report_written(p.host.written, regions_text(regions), how);
    // The general line is a fallback, for a failed write on which report_write returned false.
    if (!report_write(p.host, written) && failed(written.result)) print_problem(write_failed_line);
    return status;
}
