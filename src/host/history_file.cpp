// Keeping DOVARIZ.HIS the way DOVARIZ.CLR is kept: a new file under a
// temporary name, flushed and renamed over the old one, never written
// through a link.
#include "host/history_file.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "find/find.h"
#include "find/owner_rule.h"
#include "host/colour_block.h"
#include "host/host.h"

namespace {

// Keeps the history of colours in step with writes to the host, in two halves around each write.
// Before it, history_step::keep loads the history, or starts one, and saves it with the colours
// the host still holds; after it, finish_history adds the new colours, or the undo, and saves
// again. The history_step carries the loaded history and the outcome from one half to the other. A
// history that is damaged, foreign or not a plain file is renamed out of the way, while one that
// is a stranger's or unreadable stays where it is.
constexpr const char* history_temporary = own_file::history_temporary;
constexpr int history_mode = 0666; // as any new file: the umask decides

int64_t now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Used twice for one step: set_aside notes the short form at once, so it is there even if the
// write then fails, and finish_history notes it again with the new history announced if one was
// begun.
std::string aside_note(const history_step& step, bool written) {
    return history_refusal(step.aside_why) + "  It was kept as " + step.aside +
           (written ? "; a new history begins with this write.\n" : ".\n");
}

// Moves a history that cannot be used out of the way, keeping it whole. The
// line says so; that a new history begins is added once the write is done.
bool set_aside(dos_files& files, store_log& log, history_found found, history_step& step) {
    // Takes the first number with no entry, so that a history set aside earlier is not renamed
    // over: with 1 and 2 taken, this one gets 3. A failed rename ends the search instead of trying
    // the next number.
    for (char n = '1'; n <= '9'; ++n) {
        const std::string aside = std::string(own_file::history_aside_stem) + n;
        dos_identity entry;
        if (files.entry(aside.c_str(), &entry) == 0) continue;
        if (files.rename(history_name, aside.c_str()) != 0) {
            log.note_cause((std::string("Renaming DOVARIZ.HIS to ") + aside).c_str());
            return false;
        }
        files.fsync_dir();
        step.aside = aside;
        step.aside_why = found;
        log.set_history_note(aside_note(step, false));
        return true;
    }
    log.note_cause_text("dovariz: DOVARIZ.HI1 to DOVARIZ.HI9 are all taken; move them away.\n");
    return false;
}

history_found read_history(dos_files& files, store_log& log, int file, const history_owner& owner,
                           history& h) {
    const auto limit = static_cast<long>(largest_history_file());
    // Room for one byte more than the largest history, so that a file that is too long shows
    // itself by filling it and is refused as damaged before anything is decoded.
    std::vector<uint8_t> bytes(static_cast<size_t>(limit) + 1);
    const long length = read_full(files, file, bytes.data(), limit + 1);
    if (length < 0) {
        log.note_cause("Reading DOVARIZ.HIS");
        return history_found::unreadable;
    }
    if (length > limit || !decode_history(bytes.data(), static_cast<size_t>(length), h))
        return history_found::damaged;
    // A foreign history has already been decoded into h, so h may be used only when the result is
    // usable.
    return h.owner == owner ? history_found::usable : history_found::foreign;
}

// DOVARIZ.HIS for the host whose owner is `host`, tied to the table `owner`.
history_found load_for(dos_files& files, store_log& log, const history_owner& owner,
                       const dos_identity& host, history& h) {
    // Starts without a handle; open_own_file supplies one, and only the opened case reads from it.
    host_file file(files, -1);
    switch (open_own_file(log, history_name, host, file)) {
    case own_file_found::opened:
        return read_history(files, log, file.get(), owner, h);
    case own_file_found::none:
        return history_found::none;
    case own_file_found::link:
    case own_file_found::not_plain:
        return history_found::not_plain;
    case own_file_found::strangers:
        return history_found::strangers;
    case own_file_found::unreadable:
        break;
    }
    return history_found::unreadable;
}

// What a history of the host open at `handle` must match: its table, and the
// owner of the host's file.
bool history_host_of(dos_files& files, store_log& log, const host_table& table, int handle,
                     history_owner& owner, dos_identity& host) {
    // The identity is taken from the open handle, not from the name, so it belongs to the same
    // file as the table bytes. It serves to tell a stranger's history from the user's own.
    if (history_owner_of(files, table, handle, owner) && files.identify(handle, &host) == 0)
        return true;
    log.note_cause("Reading VUDIDU.EXE");
    return false;
}

} // namespace

// A host is recognised by its table offset, its number of regions and the record_size bytes at
// that offset. The owner is cleared first so that nothing from an earlier use takes part in the
// comparison. False means those bytes could not be read in full, and the owner must not be used.
bool history_owner_of(dos_files& files, const host_table& table, int handle, history_owner& owner) {
    owner = history_owner{};
    owner.table = table.offset;
    owner.regions = static_cast<uint8_t>(table.regions());
    return read_at(files, handle, table.offset, owner.lead.data(), record_size);
}

// The host is read before the history is opened, so host_unreadable says nothing about the state
// of DOVARIZ.HIS.
history_found load_history(dos_files& files, store_log& log, const host_table& table, int host,
                           history& h) {
    history_owner owner;
    dos_identity host_entry;
    if (!history_host_of(files, log, table, host, owner, host_entry))
        return history_found::host_unreadable;
    return load_for(files, log, owner, host_entry, h);
}

replace_result save_history(dos_files& files, store_log& log, const history& h) {
    const std::vector<uint8_t> bytes = encode_history(h);
    // A write that comes up short makes the callback return false, which tells replace_file that
    // the new file is not whole.
    return replace_file(files, log, history_name, history_temporary, history_mode, [&](int file) {
        const auto length = static_cast<long>(bytes.size());
        return write_full(files, file, bytes.data(), length) == length;
    });
}

namespace {

// The two texts differ in what they may claim: `why` also goes into aside_note, where the write
// carries on, so it must not say that nothing was written.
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
    case history_found::not_plain:
        return {"DOVARIZ.HIS is a link or not a plain file, which DOVARIZ never reads.",
                "DOVARIZ.HIS is a link or not a plain file, which DOVARIZ never reads.  Nothing "
                "was written.\n"};
    case history_found::strangers:
        return {"DOVARIZ.HIS belongs to another user, so it is not used.",
                "DOVARIZ.HIS belongs to another user, so it is not used.  Nothing was "
                "written.\n"};
    case history_found::unreadable:
        return {"DOVARIZ.HIS cannot be read.",
                "DOVARIZ.HIS cannot be read.  Nothing was written.\n"};
    case history_found::host_unreadable:
        return {"VUDIDU.EXE could not be read.",
                "VUDIDU.EXE could not be read.  Nothing was written.\n"};
    case history_found::foreign:
        return {"DOVARIZ.HIS belongs to another VUDIDU.EXE (its colour table differs).",
                "DOVARIZ.HIS belongs to another VUDIDU.EXE (its colour table differs).  Nothing "
                "was written.\n"};
    case history_found::usable:
        break;
    }
    // A usable history gives empty texts rather than null, because history_refusal builds a
    // std::string from `why`.
    return {"", ""};
}

} // namespace

std::string history_refusal(history_found found) {
    return refusal_of(found).why;
}

const char* history_refusal_note(history_found found) {
    return refusal_of(found).note;
}

namespace {

// Another user's file at the history's name or its temporary one: which
// cannot be replaced in a shared directory, and is never used.
struct planted_file {
    const char* name;
    const char* not_kept; // the line of a write that goes on without its history
    const char* undo;     // the line of an undo, which cannot; nullptr: the history's refusal
};
// The history itself must stay first, because history_before_write falls back on planted_files[0]
// when only the loading notices the stranger's file.
constexpr planted_file planted_files[] = {
    {history_name,
     "VUDIDU.EXE was written, but not its history: DOVARIZ.HIS belongs to another user and is "
     "left as it is.\n",
     nullptr},
    {history_temporary,
     "VUDIDU.EXE was written, but not its history: DOVARIZ.HI~ belongs to another user and is "
     "left as it is.\n",
     "DOVARIZ.HI~ belongs to another user and is in the way of DOVARIZ.HIS.  Nothing was "
     "written.\n"},
};
const planted_file* planted_history_file(dos_files& files, const dos_identity& host) {
    for (const planted_file& p : planted_files)
        if (strangers_entry(files, p.name, host)) return &p;
    return nullptr;
}

} // namespace

// False stops the write, with the failure already noted. True lets it go on, but not necessarily
// with a history: step.kept tells whether one was saved, and step.not_kept holds the line to show
// if not. The host must still hold the colours in `before` when this runs.
bool history_before_write(dos_files& files, store_log& log, const host_table& table, int host,
                          const uint8_t* before, history_step& step) {
    step.begun = step.kept = false;
    step.not_kept = nullptr;
    history_owner owner;
    dos_identity host_entry;
    if (!history_host_of(files, log, table, host, owner, host_entry)) {
        log.note_failure(history_refusal_note(history_found::host_unreadable));
        return false;
    }
    history& h = step.past;
    // Looked for before loading, because a stranger's temporary file stands in the way of saving
    // even when DOVARIZ.HIS itself is usable.
    const planted_file* planted = planted_history_file(files, host_entry);
    history_found found =
        planted ? history_found::strangers : load_for(files, log, owner, host_entry, h);
    if (found == history_found::strangers) {
        if (!planted) planted = &planted_files[0]; // put there since the look
        // An undo takes its colours from the history and cannot do without it; any other write can
        // go ahead unrecorded.
        if (step.kind == write_kind::undo) {
            log.note_failure(planted->undo ? planted->undo : history_refusal_note(found));
            return false;
        }
        step.not_kept = planted->not_kept;
        return true; // without a history: another user's file stays as it is
    }
    if (found == history_found::unreadable || found == history_found::host_unreadable) {
        // Its bytes may well be whole: it is neither moved nor written over.
        log.note_failure(history_refusal_note(found));
        return false;
    }
    if (found == history_found::damaged || found == history_found::foreign ||
        found == history_found::not_plain) {
        if (!set_aside(files, log, found, step)) {
            log.note_failure("DOVARIZ.HIS cannot be used or moved aside.  Nothing was written.\n");
            return false;
        }
        // From here on it counts as no history at all, so a new one is started below and
        // step.begun becomes true.
        found = history_found::none;
    }
    // A new history is always saved; an existing one only if keep_before_write reports a change,
    // which spares rewriting a file that would stay the same.
    bool changed = true;
    if (found == history_found::none)
        h = start_history(owner, before, now());
    else
        changed = keep_before_write(h, before, now());
    if (changed && save_history(files, log, h) != replace_result::done) {
        log.note_failure("DOVARIZ.HIS could not be written.  Nothing was written.\n");
        return false;
    }
    // Set only after the save has succeeded, since forget deletes DOVARIZ.HIS on the strength of
    // it.
    step.begun = found == history_found::none;
    step.kept = true;
    return true;
}

bool history_after_write(dos_files& files, store_log& log, history& h, const uint8_t* after,
                         write_kind kind) {
    // An undo is recorded from the history alone and `after` is ignored; any other write hands
    // over its new colours and its kind.
    if (kind == write_kind::undo)
        record_undo(h, now());
    else
        record_write(h, after, kind, now());
    return save_history(files, log, h) == replace_result::done;
}

// The step's kind must be set before this call, because it decides how a stranger's file is
// treated. The new colours are copied into the step, as finish_history needs them once the host
// has been written.
bool history_step::keep(dos_files& files, store_log& log, const host_table& table, int host,
                        const uint8_t* before, const uint8_t* colours_after) {
    if (!history_before_write(files, log, table, host, before, *this)) return false;
    std::memcpy(after, colours_after, block_size);
    return true;
}

void history_step::forget(dos_files& files) {
    // Only a history that this step began is removed; one that was there before stays, with its
    // earlier states.
    if (begun) files.unlink(history_name);
}

bool finish_history(dos_files& files, store_log& log, history_step& step) {
    if (!step.aside.empty()) log.set_history_note(aside_note(step, step.begun));
    // A stranger's file is no failure of the write: the line about it is noted and the result is
    // still true. False is left for a history that could not be saved after the write.
    if (!step.kept) {
        if (step.not_kept) log.note_failure(step.not_kept);
        return true;
    }
    return history_after_write(files, log, step.past, step.after, step.kind);
}

// Trouble with the host comes back as damaged with *host_found false, so callers must look at
// *host_found before the result. A history that really is damaged gives the same result with
// *host_found true.
history_found read_host_history(host_store& store, history& h, uint8_t* block_now,
                                bool* host_found) {
    dos_files& files = store.files;
    *host_found = false;
    int regions = 0;
    if (failed(read_colour_block(store, block_now, &regions))) return history_found::damaged;
    // Opened anew because read_colour_block keeps its handle to itself; it has also filled
    // store.table, which host_name and load_history need.
    host_file host(files, files.open_read(host_name(store.table)));
    if (!host.ok()) return history_found::damaged;
    // The cause told with the history's is its own, not one of a step before.
    store.log.outcome.cause.clear();
    const history_found found = load_history(files, store.log, store.table, host.get(), h);
    *host_found = found != history_found::host_unreadable;
    return *host_found ? found : history_found::damaged;
}
