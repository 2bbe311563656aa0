// The options of the picture verbs, and the colours they draw with.
#include <cstring>

#include "app/named_scheme.h"
#include "app/picture_verbs.h"
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/scheme_file.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"
#include "console/shown_text.h"
#include "dos_posix/user_files.h"
#include "host/colour_block.h"

bool record_of_scheme(const scheme_file& scheme, const uint8_t* current, region_record& out) {
    if (scheme.sections.empty()) return false;
    const scheme_section* chosen = &scheme.sections.front();
    // The loop goes on after a match, so of several Color1 sections the last one counts.
    for (const scheme_section& s : scheme.sections)
        if (s.region == static_cast<int>(region::color1)) chosen = &s;
    out = section_record(scheme, *chosen, current);
    return true;
}

// Words and options may be mixed in any order, and an option given twice keeps its last value.
// Starts at 2 because argv[1] is the verb.
bool parse_picture_arguments(int argc, char** argv, picture_arguments& out) {
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--list") {
            out.list = true;
            continue;
        }
        // Points at the field the option fills. --see fills a local instead, because its word must
        // first be turned into a vision.
        std::optional<std::string>* value = nullptr;
        std::string name = word, given;
        const size_t equals = word.find('=');
        // Only a word that starts with two dashes is split, and at its first '=': --font=a=b gives
        // the value a=b, while a file called x=y stays one word.
        if (word.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = word.substr(0, equals);
            given = word.substr(equals + 1);
        }
        std::optional<std::string> see;
        if (name == "--scheme")
            value = &out.scheme;
        else if (name == "--font")
            value = &out.font;
        else if (name == "--see")
            value = &see;
        else if (word.size() > 1 && word[0] == '-') {
            print_problem("dovariz: unknown option " + con::shown_text(word) +
                          " (--scheme, --font, --see or --list).");
            return false;
        } else {
            // A lone "-" comes here too, since the option test above wants more than one
            // character.
            out.words.push_back(word);
            continue;
        }
        // --scheme= counts as having its value, an empty one, so the next word is not taken for
        // it.
        if (equals == std::string::npos) {
            if (i + 1 >= argc) {
                print_problem("dovariz: " + name + " needs a value after it.");
                return false;
            }
            given = argv[++i];
        }
        *value = given;
        if (value == &see) {
            const auto v = vision_of_word(given);
            if (!v) {
                print_problem("dovariz: unknown vision " + con::shown_text(given) +
                              " (protanopia, deuteranopia, tritanopia or achromatopsia).");
                return false;
            }
            out.see = *v;
        }
    }
    return true;
}

// An unreadable host is a failure only without --scheme; with one, the host merely supplies the
// fields the scheme leaves out.
bool picture_colours_of(program& p, const picture_arguments& args, picture_colours& out) {
    uint8_t block[block_size] = {};
    int regions = 0;
    const bool host_read = !failed(read_colour_block(p.host, block, &regions));
    // Set before the scheme is looked at, so the host's version holds for a scheme's colours too.
    // With an unreadable host the field keeps its default.
    if (host_read) out.version = regions == 3 ? 3 : 4;
    const uint8_t* host_colour1 = block + block_place(region::color1);
    if (!args.scheme) {
        if (!host_read) {
            report_host_unreadable(p);
            return false;
        }
        out.now = unpack_record(host_colour1);
        return true;
    }
    // Without a host the fields a scheme leaves out are Default #1's.
    const region_record fallback = scheme_record(scheme_default1);
    const uint8_t* current = host_read ? host_colour1 : fallback.data();
    set_path(p); // the file is named from where the user is
    const std::string& name = *args.scheme;
    named_scheme named;
    std::string why;
    const int got = read_named_scheme(name, named, why);
    // The built-in names come last and only for result 1: a file or gallery scheme of the same
    // name wins, and a file that is too large is reported, not replaced by a built-in scheme.
    if (got != 0) {
        if (const int builtin = scheme_of_name(name); builtin >= 0 && got == 1) {
            out.now = unpack_record(scheme_record(builtin).data());
            return true;
        }
        print_problem(
            named.shown + ": " + (got == 2 ? "too large" : why) +
            (got == 1 ? " (and no scheme has that name: dovariz schemes lists them)" : "") + ".");
        return false;
    }
    // Printed before parsing, so that a mistake reported below comes after the line saying which
    // scheme was read.
    if (!named.note.empty()) print_problem(named.note);
    scheme_file scheme;
    if (auto problem = parse_scheme_file(named.text, scheme)) {
        print_problem(named.shown + ":" + std::to_string(problem->line) + ": " + problem->what +
                      ".");
        return false;
    }
    region_record record{};
    if (!record_of_scheme(scheme, current, record)) {
        print_problem(named.shown + ": no region in it ([Color1], ...).");
        return false;
    }
    out.now = unpack_record(record.data());
    return true;
}

bool write_picture(dos_files& files, const std::string& file, const std::string& bytes) {
    std::string why;
    if (user_write_file(files, file, bytes, why)) return true;
    print_problem(con::shown_text(file) + ": " + why + ".  Nothing was written.");
    return false;
}
