// Keeping DOVARIZ.HIS the way DOVARIZ.CLR is kept: a new file under a
// temporary name, flushed and renamed over the old one, never written
// through a link.
#include "host/history_file.h"

#include <ctime>
#include <vector>

#include "host/colour_block.h"
#include "host/host.h"
#include "host/host_io.h"

namespace {

// Lies outside the names HI1 to HI9 that set_aside gives out, so replace_file, which removes a
// leftover temporary file, does not remove a history kept aside.
constexpr const char* history_temporary = "DOVARIZ.HI~";
constexpr int history_mode = 0666; // as any new file: the umask decides

std::string pending_note;

int64_t now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Moves a history that cannot be used out of the way, keeping it whole.
bool set_aside(history_found found) {
    // The first free name is taken: with DOVARIZ.HI1 present and DOVARIZ.HI2 absent, the history
    // becomes DOVARIZ.HI2. An entry of any sort counts as taken, so that the rename does not
    // replace a history kept earlier. With all nine taken the result is false, and
    // history_before_write refuses the write.
    for (char n = '1'; n <= '9'; ++n) {
        const std::string aside = std::string("DOVARIZ.HI") + n;
        dos_identity entry;
        if (dos_entry(aside.c_str(), &entry) == 0) continue;
        if (dos_rename(history_name, aside.c_str()) != 0) return false;
        dos_fsync_dir();
        pending_note = history_refusal(found) + "  It was kept as " + aside +
                       "; a new history begins with this write.\n";
        return true;
    }
    return false;
}

} // namespace

bool history_owner_of(const host_table& table, int handle, history_owner& owner) {
    owner = history_owner{};
    owner.table = table.offset;
    owner.regions = static_cast<uint8_t>(table.regions());
    return read_at(handle, table.offset, owner.lead.data(), record_size);
}

// On foreign, `h` already holds the other host's states, so the result must be checked before `h`
// is used.
history_found load_history(const history_owner& owner, history& h) {
    dos_identity entry;
    if (dos_entry(history_name, &entry) != 0) return history_found::none;
    if (!entry.regular || entry.symlink) return history_found::damaged;
    host_file file(dos_open_read(history_name));
    if (!file.ok()) return history_found::damaged;
    const auto limit = static_cast<long>(largest_history_file());
    // Room for one byte more than the largest history, so that a longer file shows itself: were
    // the limit 1000, a file of 1000 bytes would go on to decode_history, while one of 5000 would
    // read as 1001 and be refused.
    std::vector<uint8_t> bytes(static_cast<size_t>(limit) + 1);
    const long length = read_full(file.get(), bytes.data(), limit + 1);
    if (length < 0 || length > limit ||
        !decode_history(bytes.data(), static_cast<size_t>(length), h))
        return history_found::damaged;
    return h.owner == owner ? history_found::usable : history_found::foreign;
}

replace_result save_history(const history& h) {
    const std::vector<uint8_t> bytes = encode_history(h);
    // A short write makes the callback false, so replace_file stops before the rename and the old
    // history stays. The callers here accept only done, so unconfirmed counts as a failed save
    // too.
    return replace_file(history_name, history_temporary, history_mode, [&](int file) {
        const auto length = static_cast<long>(bytes.size());
        return write_full(file, bytes.data(), length) == length;
    });
}

namespace {

struct refusal {
    const char* why;
    const char* note;
};

refusal refusal_of(history_found found) {
    switch (found) {
    case history_found::none:
        return {"There is no DOVARIZ.HIS beside VUDIDU.EXE: DOVARIZ keeps one from its first "
                "write.",
                "There is no DOVARIZ.HIS beside VUDIDU.EXE: DOVARIZ keeps one from its first "
                "write.  Nothing was written.\n"};
    case history_found::damaged:
        return {"DOVARIZ.HIS is damaged.", "DOVARIZ.HIS is damaged.  Nothing was written.\n"};
    case history_found::foreign:
        return {"DOVARIZ.HIS belongs to another VUDIDU.EXE (its colour table differs).",
                "DOVARIZ.HIS belongs to another VUDIDU.EXE (its colour table differs).  Nothing "
                "was written.\n"};
    case history_found::usable:
        break;
    }
    return {"", ""};
}

} // namespace

std::string history_refusal(history_found found) {
    return refusal_of(found).why;
}

// Points to a string literal, so the text outlives the refusal it is taken from; the write outcome
// keeps its notes as bare pointers.
const char* history_refusal_note(history_found found) {
    return refusal_of(found).note;
}

bool history_before_write(const host_table& table, int host, const uint8_t* before, history& h,
                          bool* begun) {
    *begun = false;
    history_owner owner;
    if (!history_owner_of(table, host, owner)) {
        note_failure("VUDIDU.EXE could not be read.  Nothing was written.\n");
        return false;
    }
    history_found found = load_history(owner, h);
    if (found == history_found::damaged || found == history_found::foreign) {
        if (!set_aside(found)) {
            note_failure("DOVARIZ.HIS cannot be used or moved aside.  Nothing was written.\n");
            return false;
        }
        // From here a history moved aside counts as none: start_history replaces whatever
        // load_history left in `h`, and *begun comes out true.
        found = history_found::none;
    }
    bool changed = true;
    if (found == history_found::none)
        h = start_history(owner, before, now());
    else
        changed = keep_before_write(h, before, now());
    // When `before` is already the current state, the file on the disk holds it and is not
    // rewritten; a new history must always be saved.
    if (changed && save_history(h) != replace_result::done) {
        note_failure("DOVARIZ.HIS could not be written.  Nothing was written.\n");
        return false;
    }
    *begun = found == history_found::none;
    return true;
}

// `h` changes in memory even when the save fails. For an undo `after` is not used, as its colours
// are already a state of the history.
bool history_after_write(history& h, const uint8_t* after, write_kind kind) {
    if (kind == write_kind::undo)
        record_undo(h, now());
    else
        record_write(h, after, kind, now());
    return save_history(h) == replace_result::done;
}

bool finish_history(history_step& step) {
    return !step.kept || history_after_write(step.past, step.after, step.kind);
}

std::string take_history_note() {
    std::string note;
    note.swap(pending_note);
    return note;
}

history_found read_host_history(host_table& table, history& h, uint8_t* block_now,
                                bool* host_found) {
    *host_found = false;
    int regions = 0;
    if (failed(read_colour_block(table, block_now, &regions))) return history_found::damaged;
    host_file host(dos_open_read(host_name(table)));
    history_owner owner;
    if (!host.ok() || !history_owner_of(table, host.get(), owner)) return history_found::damaged;
    *host_found = true;
    // An unusable history is only reported here; moving it aside is left to history_before_write.
    return load_history(owner, h);
}
