// Which picture verb the command line names.
#include "app/picture_verbs.h"

#include "app/verbs.h"
#include "colour/field_keys.h"
#include "colour/words.h"

namespace {

// `show` with --see: the other forms of show are the verb table's.
bool show_with_vision(int argc, char** argv) {
    if (!same_ignoring_case(argv[1], "show")) return false;
    // Five characters are compared so that both "--see VISION" and "--see=VISION" match. A longer
    // name such as --seen matches as well, and parse_picture_arguments then refuses it as unknown.
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]).substr(0, 5) == "--see") return true;
    return false;
}

int show_seen(program& p, const picture_arguments& args) {
    // The parser takes all the shared options, so the ones show has no use for are refused here.
    if (args.words.size() > 1 || args.scheme || args.font || args.list ||
        (args.words.size() == 1 && region_of_label(args.words.front()) == 0)) {
        print_problem("usage: dovariz show [B&W|Color1|Laptop|Color2] --see VISION");
        return usage_status;
    }
    return show_seen_verb(p, args.words.empty() ? nullptr : args.words.front().c_str(), args.see);
}

struct picture_verb {
    const char* word;
    int (*run)(program& p, const picture_arguments& args);
};
// Dispatch and the near matches of a mistake both read this table, so a new row serves both.
const picture_verb picture_verbs[] = {
    {"shot", shot_verb},
    {"schemes", schemes_verb},
    {"gallery", gallery_verb},
};

} // namespace

std::vector<std::string> picture_verb_words() {
    std::vector<std::string> words;
    for (const picture_verb& v : picture_verbs)
        words.emplace_back(v.word);
    return words;
}

// True means the verb was recognised, even when its arguments were wrong; *status then holds
// usage_status.
bool run_picture_verb(program& p, int argc, char** argv, int* status) {
    if (argc < 2) return false;
    // Comes before the table because the plain show of run_verb takes one word at most, and that a
    // region.
    if (show_with_vision(argc, argv)) {
        picture_arguments args;
        current_path(p);
        *status = parse_picture_arguments(argc, argv, args) ? show_seen(p, args) : usage_status;
        set_path(p);
        return true;
    }
    for (const picture_verb& v : picture_verbs) {
        if (!same_ignoring_case(argv[1], v.word)) continue;
        picture_arguments args;
        current_path(p);
        *status = parse_picture_arguments(argc, argv, args) ? v.run(p, args) : usage_status;
        set_path(p);
        return true;
    }
    return false;
}
