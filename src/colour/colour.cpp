/*
 * Drives packing, unpacking and the lookup by field index from one table of record bytes and
 * member pointers, so both directions agree on where a pair lies; values of 0-15 survive the round
 * trip.
 */
#include "colour/colour.h"

#include <cstddef>

const colour_item colour_items[item_count] = {
#define DOVARIZ_ITEM_ENTRY(byte, field, row, column, back, fore, label, swatch)                    \
    {byte, field, row, column, &colours::back, &colours::fore, #back, #fore, label, swatch},
    DOVARIZ_COLOUR_ITEMS(DOVARIZ_ITEM_ENTRY)
#undef DOVARIZ_ITEM_ENTRY
};

const colour_item& item_of_field(int field_index) {
    // Built on the first call, since the items stand in record order: field index 32 is record
    // byte 4. The index must be 0-35.
    static const auto by_field = [] {
        std::array<const colour_item*, item_count> table{};
        for (const colour_item& item : colour_items)
            table[static_cast<std::size_t>(item.field_index)] = &item;
        return table;
    }();
    return *by_field[static_cast<std::size_t>(field_index)];
}

void pack_record(const colours& from, uint8_t* record) {
    for (int byte = 0; byte < record_size; ++byte)
        record[byte] = 0;
    // Background 1 and foreground 14 make 0x1E. Nothing is masked, so a foreground above 15 would
    // spill into the background.
    for (const colour_item& item : colour_items)
        record[item.record_byte] = static_cast<uint8_t>((from.*item.back << 4) + from.*item.fore);
}

region_record pack_record(const colours& from) {
    region_record record{};
    pack_record(from, record.data());
    return record;
}

void unpack_record(const uint8_t* record, colours& to) {
    for (const colour_item& item : colour_items) {
        to.*item.back = static_cast<int16_t>(record[item.record_byte] >> 4);
        to.*item.fore = static_cast<int16_t>(record[item.record_byte] & 0x0F);
    }
}

colours unpack_record(const uint8_t* record) {
    colours to;
    unpack_record(record, to);
    return to;
}
