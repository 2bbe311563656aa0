// `dovariz undo` and `dovariz history`: going back through the colours
// written before, and listing them.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/app.h"
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/field_keys.h"
#include "colour/scheme_names.h"
#include "formats/history_check.h"
#include "host/block_write.h"
#include "host/history_file.h"
#include "host/host.h"

namespace {

// Gives "?" when the time cannot be converted or strftime reports that nothing was written. A full
// result such as "2001-02-03 04:05:06" takes 19 characters, well within the buffer.
std::string local_time(int64_t seconds) {
    const auto t = static_cast<time_t>(seconds);
    struct tm parts {};
    char text[32];
    if (!localtime_r(&t, &parts) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0)
        return "?";
    return text;
}

// "Color1 (Spring)": the regions given, each with its scheme where it is one.
std::string regions_with_schemes(const uint8_t* block, int regions) {
    std::string text;
    for (int region = 1; region <= region_count_max; ++region) {
        // Bit region - 1 stands for a region, so a mask of 5 (binary 101) names regions 1 and 3
        // and skips 2.
        if (!(regions >> (region - 1) & 1)) continue;
        if (!text.empty()) text += ", ";
        text += region_label(region);
        const int scheme = scheme_of_record(block + record_size * (region - 1));
        // A negative scheme means the record matches none, and the region's label then stands
        // alone.
        if (scheme >= 0) text += std::string(" (") + scheme_title(scheme) + ")";
    }
    return text;
}

// What is wrong with a state as this program would have written it: by
// itself, or (for a state that undo is still to go back to) in the records
// that the undo to it writes. Undo goes neither to such a state nor from it.
state_verdict state_verdict_of(const history& h, std::size_t index) {
    const state_verdict shape = check_state_shape(h, index);
    if (shape.fault != state_fault::none || index >= h.current) return shape;
    return check_records_back_to(h, index);
}

// The line of state `index`, with what is wrong with it at the end.
std::string state_line(const history& h, std::size_t index, const state_verdict& verdict) {
    const history_state& state = h.states[index];
    const bool current = index == h.current;
    char head[96];
    std::snprintf(head, sizeof head, "%s%3zu  %s  %-8s ", current ? "*" : " ", index,
                  local_time(state.time).c_str(), write_kind_name(state.kind));
    std::string line = head;
    if (state.kind == write_kind::first) {
        line += "as DOVARIZ found them";
        // Only the regions that are a scheme are named.
        std::string named;
        for (int region = 1; region <= h.owner.regions; ++region)
            if (scheme_of_record(state.block.data() + record_size * (region - 1)) >= 0)
                named += (named.empty() ? "" : ", ") +
                         regions_with_schemes(state.block.data(), 1 << (region - 1));
        if (!named.empty()) line += ": " + named;
    } else {
        // By the colours themselves: the region bits stored beside them are
        // only compared, below.
        const uint8_t changed = regions_changed_by(h, index);
        line += changed ? regions_with_schemes(state.block.data(), changed) : "no region changed";
    }
    if (current && h.undone_at != 0) line += "; written again by undo " + local_time(h.undone_at);
    if (verdict.fault != state_fault::none) line += "  ! " + state_fault_text(h, verdict);
    return line + "\n";
}

} // namespace

int undo_verb(program& p) {
    if (!find_table(p.host).found()) {
        report_host_unreadable(p);
        return 1;
    }
    p.host.hold.hold_until_exit(); // what is reported stays true until the program has ended
    uint8_t written[block_size];
    int regions = 0;
    const write_report undone = undo_changes(p.host, written, &regions, p.s.edited);
    const int scheme = scheme_of_regions(written, regions);
    const std::string name = scheme >= 0 ? scheme_title(scheme) : "";
    if (!failed(undone.result) && regions == 0) {
        print_text("VUDIDU.EXE already holds the colours before the last write.\n");
        return report_verb_write(p, undone, 0, "");
    }
    return report_verb_write(p, undone, regions, name.empty() ? "undo" : "undo: " + name);
}

int history_verb(program& p) {
    history h;
    uint8_t now[block_size];
    bool host_found = false;
    const history_found found = read_host_history(p.host, h, now, &host_found);
    if (!host_found) {
        report_host_unreadable(p);
        return 1;
    }
    if (found == history_found::none) {
        return print_listing(
            "No history yet: DOVARIZ keeps one from its first write into VUDIDU.EXE.\n");
    }
    if (found != history_found::usable) {
        print_problem(history_refusal(found));
        if (found == history_found::unreadable && !p.host.last_write().cause.empty())
            print_problem(p.host.last_write().cause); // what stopped the reading
        return 1;
    }
    std::string text = "The colours of VUDIDU.EXE, newest first (* the ones it holds):\n\n";
    bool marked = false;
    for (std::size_t i = h.states.size(); i-- > 0;) {
        const state_verdict verdict = state_verdict_of(h, i);
        text += state_line(h, i, verdict);
        marked = marked || verdict.fault != state_fault::none;
    }
    if (marked)
        text += "\n! A state not as DOVARIZ writes it: undo neither goes back to it nor from it.\n";
    if (std::memcmp(now, h.states[h.current].block.data(), block_size) != 0)
        text += "\nVUDIDU.EXE holds other colours now (changed since DOVARIZ last wrote it); the "
                "next write keeps them.\n";
    return print_listing(text);
}
