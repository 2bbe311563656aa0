// `dovariz show [REGION]`: one region's fields, how they look and how readable they are.
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/field_keys.h"
#include "colour/show_table.h"
#include "console/colour_output.h"
#include "host/colour_block.h"

int show_verb(program& p, const char* region_word) {
    return show_seen_verb(p, region_word, vision::normal);
}

int show_seen_verb(program& p, const char* region_word, vision seen) {
    // Regions count from 1. The lookup is dereferenced untested, so the word must be null or a
    // known region keyword; run_verb refuses others through region_word_mistake.
    const int region = region_word ? record_index(*region_of_keyword(region_word)) : 2;
    uint8_t block[block_size];
    int regions = 0;
    if (failed(read_colour_block(p.host, block, &regions))) {
        report_host_unreadable(p);
        return 1;
    }
    // With three regions read, region 4 stops here, before a record that was not read is shown.
    if (region > regions) {
        print_problem(std::string("This VUDIDU.EXE (QM 3.x) has no ") + region_label(region) +
                      " region.");
        return 1;
    }
    // Region 1 starts at offset 0, region 2 at record_size.
    const std::string text =
        show_table(block + record_size * (region - 1), region, con::output_colours(), seen);
    return print_listing(text);
}
