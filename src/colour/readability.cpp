/*
 * Measures a region record field by field against the contrast each field needs, keeping the
 * lowest ratio of either group and counting the fields that fall short.
 */
#include "colour/readability.h"

#include <algorithm>

#include "colour/contrast.h"
#include "colour/field_keys.h"

namespace {

// pulldown.hotkey, pulldown.border and keybar.number.
constexpr int mark_bytes[] = {34, 32, 4};

} // namespace

double needed_contrast(int record_byte) {
    return std::find(std::begin(mark_bytes), std::end(mark_bytes), record_byte) !=
                   std::end(mark_bytes)
               ? least_contrast
               : readable_contrast;
}

readability readability_of(const uint8_t* record, vision v) {
    readability out;
    // Walking the keys skips the unused bytes, whose zero would count as black on black.
    for (const field_key& field : field_keys) {
        const uint8_t byte = record[field.record_byte];
        const double ratio = seen_attribute_contrast(byte, v);
        const double needed = needed_contrast(field.record_byte);
        // The exact comparison holds because needed_contrast returns one of the two constants
        // unchanged.
        double& lowest = needed == least_contrast ? out.lowest_mark : out.lowest_text;
        lowest = std::min(lowest, ratio);
        if (ratio < needed) ++out.below;
    }
    return out;
}
