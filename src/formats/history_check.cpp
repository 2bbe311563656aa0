/*
 * Judges single states of a history and puts the verdict into words. check_undo_to joins two kinds
 * of check: the shape of both states an undo passes between, and the records it would write back.
 * A check returns at its first fault, and state_fault_text needs the same history unchanged, since
 * it works out the changed regions again. No index is tested here: the caller must pass one inside
 * the states.
 */
#include "formats/history_check.h"

#include <cstdio>

#include "colour/colour.h"
#include "colour/field_keys.h"
#include "colour/region.h"
#include "formats/saved_check.h"

namespace {

const uint8_t* record_of(const history_state& state, int region) {
    return state.block.data() + record_size * (region - 1);
}

// "Color1 and Laptop"; bits that name no region in hexadecimal.
std::string marks_text(uint8_t marks) {
    if (marks == 0) return "no region";
    if (marks >> region_count_max != 0) {
        char text[24];
        std::snprintf(text, sizeof text, "region bits %02X", marks);
        return text;
    }
    return regions_text(marks);
}

} // namespace

uint8_t regions_changed_by(const history& h, std::size_t index) {
    if (index == 0) return 0;
    return changed_regions(h.states[index - 1].block.data(), h.states[index].block.data(),
                           h.owner.regions);
}

state_verdict check_state_shape(const history& h, std::size_t index) {
    const history_state& state = h.states[index];
    for (int region = h.owner.regions + 1; region <= region_count_max; ++region)
        if (!unsaved_record(record_of(state, region)))
            return {state_fault::extra_record, index, region, 0};
    // The first state must have no bits set, as regions_changed_by gives 0 for it.
    if (state.regions != regions_changed_by(h, index)) return {state_fault::marks_differ, index};
    return {};
}

state_verdict check_records_back_to(const history& h, std::size_t index) {
    const history_state &state = h.states[index], &after = h.states[index + 1];
    const uint8_t written =
        changed_regions(state.block.data(), after.block.data(), h.owner.regions);
    for (int region = 1; region <= h.owner.regions; ++region) {
        // Records equal in both states are passed over, as the undo does not write them: with
        // written at 5, regions 1 and 3 are checked.
        if (!(written >> (region - 1) & 1)) continue;
        // The loop variable hides the type of the same name, hence the word enum in the cast.
        const record_verdict v =
            check_record(record_of(state, region), static_cast<enum region>(region));
        if (v.fault != record_fault::none)
            return {v.fault == record_fault::stray_bytes ? state_fault::stray_bytes
                                                         : state_fault::hides_table,
                    index, region, v.byte};
    }
    return {};
}

state_verdict check_undo_to(const history& h, std::size_t index) {
    // All three checks run before the loop looks at a verdict, so index + 1 must be a state too;
    // their order picks which fault is told.
    for (const state_verdict& v : {check_state_shape(h, index), check_state_shape(h, index + 1),
                                   check_records_back_to(h, index)})
        if (v.fault != state_fault::none) return v;
    return {};
}

std::string state_fault_text(const history& h, const state_verdict& v) {
    const std::string name = region_label(v.region);
    switch (v.fault) {
    case state_fault::none:
        return "";
    case state_fault::extra_record:
        return "it holds " + name + " colours, and VUDIDU.EXE has no " + name + " region";
    case state_fault::marks_differ:
        return "it is marked as changing " + marks_text(h.states[v.state].regions) +
               ", but its colours changed " + marks_text(regions_changed_by(h, v.state));
    case state_fault::stray_bytes:
        return "byte " + std::to_string(v.byte) + " of " + name + " is not 0";
    case state_fault::hides_table:
        return std::string("black on black for ") + table_key_field + " in " + name +
               " would lock DOVARIZ out";
    }
    return "";
}
