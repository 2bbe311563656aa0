#include "colour/colour.h"

#include <cstring>

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are names, not expressions
#define DOVARIZ_DEFINE_COLOUR(byte, field, row, column, back, fore, label, swatch)                 \
    int16_t back = 0, fore = 0;
DOVARIZ_COLOUR_ITEMS(DOVARIZ_DEFINE_COLOUR)
#undef DOVARIZ_DEFINE_COLOUR

const colour_item colour_items[item_count] = {
#define DOVARIZ_ITEM_ENTRY(byte, field, row, column, back, fore, label, swatch)                    \
    {byte, field, row, column, &back, &fore, #back, #fore, label, swatch},
    DOVARIZ_COLOUR_ITEMS(DOVARIZ_ITEM_ENTRY)
#undef DOVARIZ_ITEM_ENTRY
};
// NOLINTEND(bugprone-macro-parentheses)

uint8_t colors[record_size];
int16_t* ca[80];

void convert_to_array(uint8_t* record) {
    std::memset(record, 0, record_size);
    for (const colour_item& item : colour_items)
        record[item.record_byte] = static_cast<uint8_t>((*item.back << 4) + *item.fore);
}

void convert_to_variables(const uint8_t* record) {
    for (const colour_item& item : colour_items) {
        *item.back = static_cast<int16_t>(record[item.record_byte] >> 4);
        *item.fore = static_cast<int16_t>(record[item.record_byte] & 0x0F);
    }
}

void declare() {
    for (const colour_item& item : colour_items) {
        ca[item.field_index] = item.back;
        ca[item.field_index + item_count] = item.fore;
    }
}

void reset_colour_state() {
    for (const colour_item& item : colour_items)
        *item.back = *item.fore = 0;
    std::memset(colors, 0, sizeof colors);
    for (auto& entry : ca)
        entry = nullptr;
}
