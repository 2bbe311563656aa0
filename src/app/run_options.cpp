/*
 * Takes the leading options off the command line and stops at the first word that is not one of
 * them. Each row of the option table points at the run_options field it fills, so one loop serves
 * both options.
 */
#include "app/run_options.h"

#include <string_view>

namespace {

struct known_option {
    const char* name;
    std::string run_options::*value;
    const char* argument; // what its word is, for a mistake line
};

const known_option known_options[] = {
    {image_option, &run_options::image, "a disk image"},
    {dir_option, &run_options::dir, "a DOS directory such as 'C:\\QM'"},
};

// The option `word` names, alone or as "--name=value"; nullptr for none.
const known_option* option_named(std::string_view word, bool& joined) {
    for (const known_option& option : known_options) {
        const std::string_view name = option.name;
        joined = word.size() > name.size() && word.substr(0, name.size()) == name &&
                 word[name.size()] == '=';
        if (word == name || joined) return &option;
    }
    return nullptr;
}

} // namespace

size_t take_run_options(const std::vector<std::string>& words, run_options& options,
                        std::string& mistake) {
    mistake.clear();
    size_t at = 0;
    bool joined = false;
    while (at < words.size()) {
        const known_option* option = option_named(words[at], joined);
        if (!option) break;
        const std::string name = std::string("'") + option->name + "'";
        std::string& value = options.*(option->value);
        // A field already filled is the sign of a repeat, so `options` must come in empty.
        if (!value.empty()) {
            mistake = name + " is given twice";
            return at;
        }
        // With "--image a.img show" this steps to 1 for the value, and the step at the loop's end
        // leaves 2, the place of "show".
        if (joined)
            value = words[at].substr(std::string_view(option->name).size() + 1);
        else if (at + 1 < words.size())
            value = words[++at];
        if (value.empty()) {
            mistake = name + " needs a word after it: " + option->argument;
            return at;
        }
        ++at;
    }
    // Checked after the loop because --dir may stand before --image.
    if (!options.dir.empty() && !options.has_image())
        mistake = "'--dir' goes with --image: it names QM's directory inside a disk image; "
                  "without one, run dovariz in QM's directory";
    return at;
}
