/*
 * Looks up the fixed facts of a region and turns a plain number into a region after a range check.
 */
#include "colour/region.h"

namespace {

// Rows must follow the enum's numbers, since facts_of indexes by number less one.
const region_facts regions[region_count_max] = {
    {region::bw, "B&W", " B&W ? ", "B&W?   ", "B&W"},
    {region::color1, "COLOR1", "Color1?", "Color1?", "Color1"},
    {region::laptop, "LAPTOP", "Laptop?", "Laptop?", "Laptop"},
    {region::color2, "COLOR2", "Color2?", "Color2?", "Color2"},
};

} // namespace

const region_facts& facts_of(region r) {
    return regions[record_index(r) - 1];
}

std::optional<region> region_of_number(int number) {
    if (number < 1 || number > region_count_max) return std::nullopt;
    return static_cast<region>(number);
}
