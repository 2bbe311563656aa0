// Which picture verb the command line names.
#include "app/picture_verbs.h"

#include "app/verbs.h"
#include "colour/words.h"

bool run_picture_verb(program& p, int argc, char** argv, int* status) {
    if (argc < 2) return false;
    static const struct {
        const char* word;
        int (*run)(program& p, const picture_arguments& args);
    } verbs[] = {
        {"shot", shot_verb},
        {"schemes", schemes_verb},
        {"gallery", gallery_verb},
    };
    for (const auto& v : verbs) {
        if (!same_ignoring_case(argv[1], v.word)) continue;
        picture_arguments args;
        current_path(p);
        *status = parse_picture_arguments(argc, argv, args) ? v.run(p, args) : usage_status;
        set_path(p);
        return true;
    }
    return false;
}
