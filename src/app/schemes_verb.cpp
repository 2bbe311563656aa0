// `dovariz schemes`: the gallery's schemes and the six built-in ones, each
// with its description, its lowest text contrast and a line of swatches.
#include <cstdio>

#include "app/picture_verbs.h"
#include "app/verbs.h"
#include "colour/contrast.h"
#include "colour/readability.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"
#include "colour/show_table.h"
#include "console/colour_output.h"
#include "pictures/gallery.h"

namespace {

// What the swatches show: the panels, a dialog, an alert, the help, the
// pull-down menu with its hot key, and the bars.
constexpr int swatch_bytes[] = {0, 1, 2, 8, 9, 12, 16, 35, 33, 34, 28, 29, 5};

// Indexed by scheme number together with scheme_word and scheme_title, so the order must follow
// that numbering.
const char* const builtin_descriptions[scheme_count] = {
    "The host's first default colours.", "The host's second default colours.",
    "Spring, as the host ships it.",     "Summer, as the host ships it.",
    "Fall, as the host ships it.",       "Winter, as the host ships it.",
};

std::string swatch_line(const uint8_t* record, int colours) {
    std::string line;
    // Two digits, a space and the closing zero fill it exactly.
    char hex[4];
    for (const int byte : swatch_bytes) {
        if (colours == plain_swatches) {
            std::snprintf(hex, sizeof hex, "%02X ", record[byte]);
            line += hex;
        } else {
            line += swatch(record[byte], " Aa ", colours);
        }
    }
    // Each hex byte leaves a space behind it: the 13 bytes make 39 characters, 38 after the trim.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

std::string entry(const std::string& word, const std::string& name, const std::string& description,
                  const uint8_t* record, int colours) {
    const readability r = readability_of(record);
    // snprintf cuts the head at 159 characters, so a long name is shortened and cannot overrun it.
    // The swatches are joined on as a string, outside that limit.
    char head[160];
    std::snprintf(head, sizeof head, "%-16s %-16s text %6s %-2s  ", word.c_str(), name.c_str(),
                  contrast_text(r.lowest_text).c_str(), contrast_mark(r.lowest_text));
    // The 17 spaces are the first column's 16 and the gap after it, which puts the description
    // under the name.
    return head + swatch_line(record, colours) + "\n" + std::string(17, ' ') + description + "\n";
}

} // namespace

int schemes_verb(program&, const picture_arguments& args) {
    if (!args.words.empty() || args.scheme || args.font || args.list) {
        print_problem("usage: dovariz schemes");
        return usage_status;
    }
    const int colours = con::output_colours();
    std::vector<gallery_scheme> gallery;
    std::string why;
    // A gallery that cannot be loaded does not end the listing: the built-in schemes are still
    // shown, and the reason follows with status 1.
    const bool have_gallery = load_gallery(gallery, why);
    std::string text;
    if (have_gallery) {
        text += "The gallery (" + gallery_directory() + "): use a scheme by its first word,\n" +
                "with dovariz import WORD or dovariz shot --scheme WORD FILE.\n\n";
        // What a gallery scheme leaves out is filled from Default #1 and not from the host, so the
        // listing needs no readable host.
        const region_record fallback = scheme_record(scheme_default1);
        for (const gallery_scheme& g : gallery) {
            region_record record{};
            // A scheme without a section has no colours to show and is passed over.
            if (!record_of_scheme(g.scheme, fallback.data(), record)) continue;
            text += entry(g.stem, g.scheme.name, g.scheme.description, record.data(), colours);
        }
        text += "\n";
    }
    text += "Built in: as keywords, dovariz WORD writes one into Color1.\n\n";
    for (int s = 0; s < scheme_count; ++s)
        text += entry(scheme_word(s), scheme_title(s), builtin_descriptions[s],
                      scheme_record(s).data(), colours);
    text += "\nText: the lowest contrast of a text field (WCAG 2, VGA palette); ! below 4.5:1, "
            "!! below 3:1.\n";
    // print_listing flushes standard output before it returns, so the gallery's problem on
    // standard error comes after the list.
    const int status = print_listing(text);
    if (!have_gallery) {
        print_problem(why);
        return 1;
    }
    return status;
}
