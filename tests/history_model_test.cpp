// The history of writes as data: what a write, an undo and a change from
// outside do to it, and its file form, which must refuse anything not whole.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/history.h"

namespace {

// One value fills all 160 bytes, four records of 40, so two blocks with different values differ in
// every region. Callers pass data() of the temporary, which is valid only until the end of that
// full expression.
std::array<uint8_t, 160> block_of(uint8_t value) {
    std::array<uint8_t, 160> b{};
    b.fill(value);
    return b;
}

history_owner owner() {
    history_owner o;
    o.table = 150000;
    o.regions = 4;
    o.lead.fill(0x5A);
    return o;
}

// Walks one history through its states, each named here by its fill value: 1, then 1 2, then 1 2 3
// with the last current. Each step builds on the one before, so the order of the calls matters.
TEST(history_model, WritesUndosAndChangesFromOutside) {
    history h = start_history(owner(), block_of(1).data(), 100);
    EXPECT_FALSE(keep_before_write(h, block_of(1).data(), 101)); // the host is as recorded
    record_write(h, block_of(2).data(), write_kind::keyword, 102);
    record_write(h, block_of(2).data(), write_kind::editor, 103); // changed nothing: no state
    ASSERT_EQ(h.states.size(), 2u);
    // Going from 1 to 2 changes all four records, hence all four bits.
    EXPECT_EQ(h.states[1].regions, 0b1111);
    record_write(h, block_of(3).data(), write_kind::import, 104);

    // State 2 (value 3) is current, so the target is the state before it. The undo moves only the
    // index and notes the time; value 3 stays stored.
    ASSERT_EQ(undo_target(h)->block, block_of(2));
    record_undo(h, 105);
    EXPECT_EQ(h.current, 1u);
    EXPECT_EQ(h.undone_at, 105);
    EXPECT_EQ(h.states.size(), 3u);

    // The host changed meanwhile: that is kept, and the undone state goes.
    EXPECT_TRUE(keep_before_write(h, block_of(7).data(), 106));
    // Still three, but now 1 2 7: value 3 was dropped and 7 appended as the current state.
    ASSERT_EQ(h.states.size(), 3u);
    EXPECT_EQ(h.states[2].kind, write_kind::outside);
    EXPECT_EQ(h.current, 2u);
    EXPECT_EQ(h.undone_at, 0);
    record_undo(h, 107);
    record_undo(h, 108);
    EXPECT_EQ(undo_target(h), nullptr);
    record_undo(h, 109); // nothing further back
    EXPECT_EQ(h.current, 0u);
}

TEST(history_model, TheFirstStateOutlivesEveryTrim) {
    history h = start_history(owner(), block_of(0).data(), 1);
    for (int i = 1; i <= 200; ++i)
        record_write(h, block_of(static_cast<uint8_t>(i)).data(), write_kind::editor, i);
    // Of the 201 states, the first and the newest 50 remain: values 0, then 151 to 200. The
    // current index moves down with the trim to stay on the last.
    ASSERT_EQ(h.states.size(), 1 + history_recent);
    EXPECT_EQ(h.states[0].block, block_of(0));
    EXPECT_EQ(h.states[1].block, block_of(151));
    EXPECT_EQ(h.states.back().block, block_of(200));
    EXPECT_EQ(h.current, history_recent);
}

// Each write changes one region in turn: once the oldest states go, the one
// that follows the first must name what changed since the first, as any
// state names what changed since the state before it.
TEST(history_model, TheStateAfterTheFirstNamesWhatChangedSinceTheFirstAfterATrim) {
    std::array<uint8_t, 160> block{};
    history h = start_history(owner(), block.data(), 1);
    for (int i = 1; i <= 60; ++i) {
        block[static_cast<size_t>(40 * (i % 4))] = static_cast<uint8_t>(i);
        record_write(h, block.data(), write_kind::keyword, i);
        for (size_t s = 1; s < h.states.size(); ++s)
            ASSERT_EQ(h.states[s].regions,
                      changed_regions(h.states[s - 1].block.data(), h.states[s].block.data(), 4))
                << "write " << i << ", state " << s;
    }
}

TEST(history_model, TheFileFormReadsBackAndRefusesAnythingNotWhole) {
    // This time does not fit in 32 bits, so a narrower field in the file would fail the comparison
    // below.
    history h = start_history(owner(), block_of(4).data(), 1234567890123);
    record_write(h, block_of(5).data(), write_kind::restore, 42);
    record_undo(h, 43);
    const std::vector<uint8_t> bytes = encode_history(h);
    history back;
    ASSERT_TRUE(decode_history(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.owner, h.owner);
    EXPECT_EQ(back.current, 0u);
    EXPECT_EQ(back.undone_at, 43);
    ASSERT_EQ(back.states.size(), 2u);
    EXPECT_EQ(back.states[0].time, 1234567890123);
    EXPECT_EQ(back.states[1].kind, write_kind::restore);
    EXPECT_EQ(back.states[1].block, block_of(5));

    const struct {
        const char* what;
        size_t at;     // the byte changed, or the length kept when `cut`
        uint8_t value; // xor mask
        bool cut;
    } spoiled[] = {
        {"magic", 0, 0x01, false},
        {"format", 8, 0x01, false},
        {"state count", 12, 0x01, false},
        {"current state", 14, 0x05, false},
        {"a colour", 200, 0x10, false},
        {"the check", bytes.size() - 1, 0x80, false},
        {"cut short", bytes.size() - 1, 0, true},
        {"only the header", 72, 0, true},
        {"nothing", 0, 0, true},
    };
    for (const auto& s : spoiled) {
        // A fresh copy for each case keeps the faults from adding up.
        std::vector<uint8_t> bad = bytes;
        if (s.cut)
            bad.resize(s.at);
        else
            bad[s.at] ^= s.value;
        EXPECT_FALSE(decode_history(bad.data(), bad.size(), back)) << s.what;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decode_history(longer.data(), longer.size(), back));
    EXPECT_LE(bytes.size(), largest_history_file());
}

} // namespace
