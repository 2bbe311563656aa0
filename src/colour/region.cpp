/*
 * Holds the fixed facts of the four regions in one table and finds a region by number or by
 * command-line word, answering nothing for a miss.
 */
#include "colour/region.h"

#include "colour/words.h"

namespace {

// Rows must stay in the order of the region numbers, since facts_of takes row number - 1.
const region_facts regions[region_count_max] = {
    {region::bw, "B&W", " B&W ? ", "B&W?   ", "B&W", nullptr},
    {region::color1, "COLOR1", "Color1?", "Color1?", "Color1", "COLOUR1"},
    {region::laptop, "LAPTOP", "Laptop?", "Laptop?", "Laptop", nullptr},
    {region::color2, "COLOR2", "Color2?", "Color2?", "Color2", "COLOUR2"},
};

} // namespace

const region_facts& facts_of(region r) {
    return regions[record_index(r) - 1];
}

std::optional<region> region_of_number(int number) {
    if (number < 1 || number > region_count_max) return std::nullopt;
    return static_cast<region>(number);
}

std::optional<region> region_of_keyword(std::string_view word) {
    // The other spelling is compared only where there is one.
    for (const region_facts& facts : regions)
        if (same_ignoring_case(word, facts.keyword) ||
            (facts.spelled_also && same_ignoring_case(word, facts.spelled_also)))
            return facts.id;
    return std::nullopt;
}
