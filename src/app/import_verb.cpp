// `dovariz import FILE`: the regions of a scheme file written into the host,
// as one write with everything a write does.
#include <string>

#include "app/app.h"
#include "app/named_scheme.h"
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/field_keys.h"
#include "colour/scheme_file.h"
#include "colour/scheme_names.h"
#include "console/shown_text.h"
#include "dos_posix/user_files.h"
#include "formats/saved_check.h"
#include "host/block_write.h"
#include "host/colour_block.h"
#include "host/host.h"

namespace {

// How the file is named in the lines on standard output.
std::string source_words(const char* file) {
    return std::string(file) == "-" ? "standard input" : con::shown_text(file);
}

std::string at_line(const std::string& file, int line) {
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

// The records the file makes, laid over the host's block. Regions the host
// does not have are skipped, each with one line. The bits of the regions it
// sets, or -1 after a line that says what is wrong.
int import_block(const scheme_file& scheme, const std::string& name, int regions, uint8_t* block) {
    int imported = 0;
    for (const scheme_section& section : scheme.sections) {
        const char* label = region_label(section.region);
        if (section.region > regions) {
            print_problem(at_line(name, section.line) + ": [" + label + "] skipped: this " +
                          "VUDIDU.EXE (QM 3.x) has no " + label + " region.");
            continue;
        }
        uint8_t* record = block + record_size * (section.region - 1);
        const auto made = section_record(scheme, section, record);
        if (hides_table(made.data(), static_cast<region>(section.region))) {
            const int line = section.set_on[table_key_byte];
            print_problem(at_line(name, line > 0 ? line : section.line) +
                          ": black on black for dialog.inverse in [" + label +
                          "] would lock DOVARIZ out.  Nothing was written.");
            return -1;
        }
        std::copy(made.begin(), made.end(), record);
        imported |= 1 << (section.region - 1);
    }
    return imported;
}

// What the line that tells the write names in brackets: the file's name,
// unless that is one of the six schemes and no region written is that scheme
// any more (an exported file edited since); then the file itself.
std::string written_how(const scheme_file& scheme, const char* file, const uint8_t* block,
                        int changed) {
    const int named = scheme_of_name(scheme.name);
    if (named < 0) return con::shown_text(scheme.name);
    for (int number = 1; number <= region_count_max; ++number)
        if (changed >> (number - 1) & 1 &&
            scheme_of_record(block + record_size * (number - 1)) == named)
            return con::shown_text(scheme.name);
    return "from " + source_words(file);
}

} // namespace

int import_verb(program& p, const char* file) {
    named_scheme named;
    std::string why;
    const int got = read_named_scheme(file, named, why);
    const std::string name = named.shown;
    const std::string& text = named.text;
    if (got == 2) {
        print_problem(name + ": too large.  Nothing was written.");
        return 1;
    }
    if (got != 0) {
        print_problem(name + ": " + why + ".  Nothing was written.");
        return 1;
    }
    if (!named.note.empty()) print_listing(named.note + "\n");
    scheme_file scheme;
    if (auto problem = parse_scheme_file(text, scheme)) {
        print_problem(at_line(name, problem->line) + ": " + problem->what +
                      ".  Nothing was written.");
        return 1;
    }
    if (scheme.sections.empty()) {
        print_problem(name + ": no region to import ([B&W], [Laptop], [Color1] or [Color2]).  " +
                      "Nothing was written.");
        return 1;
    }

    uint8_t block[block_size];
    int regions = 0;
    if (failed(read_colour_block(p.host, block, &regions))) {
        report_host_unreadable(p);
        return 1;
    }
    const int imported = import_block(scheme, name, regions, block);
    if (imported < 0) return 1;
    if (imported == 0) {
        print_problem(name + ": no region of this VUDIDU.EXE in it.  Nothing was written.");
        return 1;
    }
    p.host.hold.hold_until_exit(); // what is reported stays true until the program has ended
    // The saved colours name the last region the file sets as the one written.
    int last = 1;
    for (int number = 1; number <= region_count_max; ++number)
        if (imported >> (number - 1) & 1) last = number;
    int changed = 0;
    const write_report written = write_regions(p.host, write_kind::import, block, imported,
                                               static_cast<region>(last), &changed);
    if (!failed(written.result) && changed == 0) {
        print_text(("VUDIDU.EXE already holds the colours of " + source_words(file) +
                    "; nothing was written.\n")
                       .c_str());
        return report_verb_write(p, written, 0, "");
    }
    return report_verb_write(p, written, changed, written_how(scheme, file, block, changed));
}
