/*
 * Checks how a 40-byte colour record is split into background and foreground numbers and joined
 * again, and how the built-in schemes are stored and recognised. The model tests send records
 * through unpack_record and pack_record, then check that the field table has no gaps or repeats.
 * The scheme tests compare scheme_record with the packed table and pass altered records to
 * matching_scheme.
 */
#include <gtest/gtest.h>

#include <set>

#include "colour/colour.h"
#include "colour/schemes.h"

namespace {

TEST(colour_model, TopBitByteSplitsIntoBackgroundNineForegroundFifteen) {
    colours c;
    uint8_t record[40] = {};
    // The high nibble 9 is the background and the low nibble 15 the foreground. Bit 7 belongs to
    // the background number; masking it off would give 1 and lose it on the way back.
    record[0] = 0x9F;
    unpack_record(record, c);
    EXPECT_EQ(c.panel_back, 9);
    EXPECT_EQ(c.panel_fore, 15);
    uint8_t back[40];
    pack_record(c, back);
    EXPECT_EQ(back[0], 0x9F);
}

TEST(colour_model, RoundTripKeepsEveryItemByteAndZeroesTheUnusedOnes) {
    uint8_t record[40];
    // The sums wrap past 255: byte 32 gets 256, stored as 0. The 40 values still differ, so a
    // misplaced byte shows, and unused bytes such as 6 (178) start non-zero.
    for (int i = 0; i < 40; ++i)
        record[i] = static_cast<uint8_t>(0xA0 + i * 3);
    colours c;
    unpack_record(record, c);
    uint8_t back[40];
    pack_record(c, back);
    for (int i = 0; i < 40; ++i) {
        if (is_unused_byte(i))
            EXPECT_EQ(back[i], 0) << "byte " << i;
        else
            EXPECT_EQ(back[i], record[i]) << "byte " << i;
    }
}

// The editor's field index names an item: backgrounds and foregrounds in
// editor-field order, each field once.
TEST(colour_model, FieldIndexFollowsEditorFieldOrder) {
    EXPECT_EQ(item_of_field(24).back, &colours::pulldown_back);
    EXPECT_EQ(item_of_field(27).back, &colours::pulldown_back_border);
    EXPECT_EQ(item_of_field(24).fore, &colours::pulldown_fore);
    EXPECT_EQ(item_of_field(32).back, &colours::funct_back);
    EXPECT_EQ(item_of_field(33).back, &colours::funct_label_back);
    EXPECT_EQ(item_of_field(34).back, &colours::menu_back);
    EXPECT_EQ(item_of_field(35).fore, &colours::menu_fore_inv);
    colours c;
    // Member pointers have no order, so they are applied to one object to give addresses the set
    // can hold.
    std::set<int16_t*> distinct;
    for (int i = 0; i < item_count; ++i) {
        EXPECT_EQ(item_of_field(i).field_index, i);
        distinct.insert(&(c.*item_of_field(i).back));
        distinct.insert(&(c.*item_of_field(i).fore));
    }
    EXPECT_EQ(distinct.size(), 72u);
}

TEST(colour_model, EachFieldIndexAndRecordByteIsUsedOnce) {
    std::set<int> fields, bytes;
    for (const auto& item : colour_items) {
        fields.insert(item.field_index);
        bytes.insert(item.record_byte);
        EXPECT_FALSE(is_unused_byte(item.record_byte));
    }
    EXPECT_EQ(fields.size(), 36u);
    EXPECT_EQ(bytes.size(), 36u);
    // With 36 different values and none negative, a largest of 35 means 0 to 35 without a gap.
    EXPECT_EQ(*fields.rbegin(), 35);
}

TEST(schemes, PackedTableHoldsTheRecordsWithoutUnusedBytes) {
    const auto& packed = packed_schemes();
    for (int s = 0; s < scheme_count; ++s) {
        auto record = scheme_record(s);
        for (int i = 0; i < 36; ++i)
            EXPECT_EQ(packed[s * 36 + i], record[item_bytes[i]]);
        for (int unused : {6, 7, 30, 31})
            EXPECT_EQ(record[unused], 0);
    }
    // Six schemes of 36 bytes end at 216; the rest is padding.
    for (int i = 216; i < 240; ++i)
        EXPECT_EQ(packed[i], 0);
    // Spot checks against the published values.
    EXPECT_EQ(scheme_record(scheme_winter)[29], 0x70);
    EXPECT_EQ(scheme_record(scheme_default2)[34], 0x7C);
    EXPECT_EQ(scheme_record(scheme_fall)[32], 0x06);
}

TEST(schemes, RecognitionIgnoresTreeViewVariantsAndUnusedBytes) {
    for (int s = 0; s < scheme_count; ++s) {
        auto record = scheme_record(s);
        EXPECT_EQ(matching_scheme(record.data()), s);
        for (int byte : {37, 38, 39, 6, 7, 30, 31}) {
            auto changed = record;
            changed[byte] ^= 0x55;
            EXPECT_EQ(matching_scheme(changed.data()), s) << "scheme " << s << " byte " << byte;
        }
        // Byte 36 does count: one flipped bit there leaves no match, so the ignored tail starts at
        // 37.
        auto changed = record;
        changed[36] ^= 0x01;
        EXPECT_EQ(matching_scheme(changed.data()), -1);
    }
    uint8_t nothing[40] = {};
    EXPECT_EQ(matching_scheme(nothing), -1);
}

TEST(schemes, AllSixDifferInTheirFirstByte) {
    std::set<uint8_t> first;
    for (int s = 0; s < scheme_count; ++s)
        first.insert(scheme_record(s)[0]);
    EXPECT_EQ(first.size(), 6u);
}

} // namespace
