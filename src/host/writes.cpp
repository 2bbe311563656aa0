// Every write the program makes, each one write_transaction saying what it
// writes: the region being edited, the regions of a scheme file, the saved
// colours put back, the state an undo goes back to. Around the transaction
// the callers' part: the history step it is handed, and once the host holds
// the new colours, the saved colours and the history's record of the write.
#include <algorithm>
#include <cstring>
#include <string>

#include "colour/colour.h"
#include "durable/transaction.h"
#include "find/find.h"
#include "formats/history_check.h"
#include "formats/saved_check.h"
#include "host/block_write.h"
#include "host/history_file.h"
#include "host/host.h"

namespace {

region_record record_at(const uint8_t* block, region r) {
    region_record record;
    std::memcpy(record.data(), block + block_place(r), record_size);
    return record;
}

// What every write does once the host holds the new colours, whatever else
// went wrong after the write: the saved colours follow them (region r's
// `record` the one just written), and the history records the write.
void finish_write(host_store& store, region r, const region_record& record, history_step& step) {
    store_log& log = store.log;
    const saved_file_result saved = save_colour_file(store, r, record);
    if (saved.refused)
        log.note_failure(saved.refused);
    else if (failed(saved.result))
        log.note_failure("VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n");
    else if (!saved.confirmed)
        log.note_failure("DOVARIZ.CLR was saved, but the disk did not confirm it; a power cut "
                         "may still lose it.\n");
    if (!finish_history(store.files, log, step)) log.note_failure(history_not_saved_line);
    log.outcome.complete = log.outcome.notes.empty();
}

// The records in with the history kept, then the saved colours (`saved` the
// region they name) and the history's record of the write.
host_result write_kept(write_transaction& tx, host_store& store, const record_change* changes,
                       int count, bool with_backup, write_kind kind, region saved) {
    history_step step;
    step.kind = kind;
    if (host_result written = tx.write(changes, count, with_backup, &step); failed(written))
        return written;
    finish_write(store, saved, record_at(step.after, saved), step);
    return host_result::done;
}

// The state an undo goes back to, worked out on a copy of the history as it
// will stand once the colours before the write are kept: done;
// nothing_to_undo when the host holds the history's first colours;
// unavailable when the history cannot be used (the note says why).
host_result undo_target_of(dos_files& files, store_log& log, const host_table& table, int host,
                           const uint8_t* before, uint8_t* target) {
    history past;
    const history_found found = load_history(files, log, table, host, past);
    if (found != history_found::usable) {
        // Never through a history that is not this host's: it is left as it is.
        log.note_failure(history_refusal_note(found));
        return host_result::unavailable;
    }
    // Colours changed since the last write become a state of their own, which
    // may drop the oldest after the first: what the file numbers a state by.
    const std::size_t kept = past.current + 1;
    const std::size_t dropped =
        keep_before_write(past, before, 0) ? kept + 1 - past.states.size() : 0;
    const history_state* state = undo_target(past);
    if (!state) {
        log.note_failure("Nothing left to undo: VUDIDU.EXE holds the first colours of its "
                         "history.\n");
        return host_result::nothing_to_undo;
    }
    // The file is whole, but its states are checked as saved colours are: a
    // state made elsewhere is refused by name.
    if (const state_verdict v = check_undo_to(past, past.current - 1);
        v.fault != state_fault::none) {
        const std::size_t number = v.state == 0 ? 0 : v.state + dropped;
        log.note_failure_text("Undo refused: state " + std::to_string(number) +
                              " of DOVARIZ.HIS is not as DOVARIZ writes it (" +
                              state_fault_text(past, v) + ").  Nothing was written.\n");
        return host_result::unavailable;
    }
    std::memcpy(target, state->block.data(), block_size);
    return host_result::done;
}

// The host's colour block as the transaction found it; false after noting
// why it could not be read.
bool read_before(const write_transaction& tx, store_log& log, uint8_t* block) {
    if (tx.read_block(block)) return true;
    log.note_cause("Reading VUDIDU.EXE");
    return false;
}

// Whether the host holds every one of the records already.
bool host_holds(write_transaction& tx, const record_change* changes, int count) {
    uint8_t now[block_size];
    if (!tx.read_block(now)) return false;
    for (int i = 0; i < count; ++i)
        if (std::memcmp(now + block_place(changes[i].target), changes[i].bytes, record_size) != 0)
            return false;
    return true;
}

// Each write's own steps, its outcome left in the store's log; the entry
// points below return it in their report.
host_result restore_saved(host_store& store, restore_report& report) {
    report = {};
    write_transaction tx(store);
    if (host_result opened = tx.open(); failed(opened)) return opened;
    record_change changes[region_count_max];
    const int count = restore_changes_of(store, report, changes);
    if (count == 0) return host_result::unavailable;
    if (host_holds(tx, changes, count)) {
        report.unchanged = true; // no backup, no saved colours, no history
        store.log.outcome.complete = store.log.outcome.notes.empty();
        return host_result::done;
    }
    history_step step;
    step.kind = write_kind::restore;
    const host_result restored = tx.write(changes, count, true, &step);
    if (restored == host_result::done && !finish_history(store.files, store.log, step))
        store.log.note_failure(history_not_saved_line);
    store.log.outcome.complete = restored == host_result::done && store.log.outcome.notes.empty();
    return restored;
}

host_result write_edited(host_store& store, region r, const region_record& record, write_mode mode,
                         write_kind kind) {
    if (mode == write_mode::restore) {
        restore_report ignored;
        return restore_saved(store, ignored);
    }
    write_transaction tx(store);
    if (host_result opened = tx.open(); failed(opened)) return opened;
    record_change change{r, {}};
    std::copy(record.begin(), record.end(), change.bytes);
    return write_kept(tx, store, &change, 1, mode == write_mode::with_backup, kind, r);
}

host_result write_block(host_store& store, write_kind kind, const uint8_t* block, int regions,
                        region saved, int* changed) {
    *changed = 0;
    write_transaction tx(store);
    if (host_result opened = tx.open(); failed(opened)) return opened;
    uint8_t before[block_size];
    if (!read_before(tx, store.log, before)) return host_result::short_transfer;
    const int own = regions & ((1 << store.table.regions()) - 1);
    *changed = own & changed_regions(before, block, store.table.regions());
    if (own != 0 && *changed == 0) {
        // Nothing to write: the host holds these colours already.
        store.log.outcome.complete = store.log.outcome.notes.empty();
        return host_result::done;
    }
    record_change changes[region_count_max];
    const int count = changes_of(store.table, block, *changed, changes);
    if (count == 0) return host_result::unavailable;
    return write_kept(tx, store, changes, count, true, kind, saved);
}

host_result undo_last(host_store& store, uint8_t* written, int* regions, region saved) {
    std::memset(written, 0, block_size);
    *regions = 0;
    write_transaction tx(store);
    if (host_result opened = tx.open(); failed(opened)) return opened;
    uint8_t before[block_size];
    if (!read_before(tx, store.log, before)) return host_result::short_transfer;
    if (host_result target =
            undo_target_of(store.files, store.log, store.table, tx.host_handle(), before, written);
        failed(target))
        return target;
    *regions = changed_regions(before, written, store.table.regions());
    record_change changes[region_count_max];
    const int count = changes_of(store.table, written, *regions, changes);
    if (count > 0) return write_kept(tx, store, changes, count, true, write_kind::undo, saved);
    // The host holds those colours already: the history steps back all the same.
    history_step step;
    step.kind = write_kind::undo;
    if (failed(tx.keep_history_only(before, step))) return host_result::unavailable;
    finish_write(store, saved, record_at(written, saved), step);
    return host_result::done;
}

} // namespace

write_report write_changes(host_store& store, region r, const region_record& record,
                           write_mode mode) {
    return write_changes(store, r, record, mode, write_kind::editor);
}

write_report write_changes(host_store& store, region r, const region_record& record,
                           write_mode mode, write_kind kind) {
    return report_of(store, write_edited(store, r, record, mode, kind));
}

write_report restore_changes(host_store& store, restore_report& report) {
    return report_of(store, restore_saved(store, report));
}

write_report write_regions(host_store& store, write_kind kind, const uint8_t* block, int regions,
                           region saved, int* changed) {
    return report_of(store, write_block(store, kind, block, regions, saved, changed));
}

write_report undo_changes(host_store& store, uint8_t* written, int* regions, region saved) {
    return report_of(store, undo_last(store, written, regions, saved));
}
