/*
 * Works out what a power cut between the file calls of a run could leave in a directory, and
 * whether the next run copes with it. record() turns the calls into a trace of events; the model
 * replays the first part of it, holding flushed content apart from changes still at risk; build()
 * decides which of those survive; check() writes each resulting state to the medium, lets the next
 * run work on it and judges what is left. A cut is counted in recorded events, so calls that
 * record() passes over do not move it.
 */
#include "support/crash_states.h"

#include <algorithm>
#include <cstring>

#include "support/crash_media.h"

namespace crash {
namespace {

constexpr int64_t sector = 512;
// Faults enough to mend by: the check of a run ends once it has found these.
constexpr size_t enough_faults = 12;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What the medium holds of one file, and its changes since its last flush.
struct model_file {
    // Content as of the last fsync. What came later waits in `pending` as pointers into the trace,
    // so the trace must outlive the model.
    bytes synced;
    timespec synced_mtime{};
    std::vector<const event*> pending;
};

// A gap before `at` is filled with zeros: 512 bytes put at 1024 into an empty file give 1536
// bytes, the first 1024 of them zero. That is how a lost sector before a kept one shows.
void put(bytes& content, int64_t at, const uint8_t* data, size_t length) {
    const size_t end = static_cast<size_t>(at) + length;
    if (content.size() < end) content.resize(end, 0);
    std::memcpy(content.data() + at, data, length);
}

// Applies a write whole, or the sectors of it that `keep` says.
void apply_write(bytes& content, const event& e, const std::function<bool()>& keep) {
    int64_t at = e.offset;
    size_t done = 0;
    while (done < e.data.size()) {
        // Pieces end at the file's sector boundaries: 1000 bytes at offset 300 go as 212, 512 and
        // 276, and keep() is asked once for each.
        const int64_t sector_end = (at / sector + 1) * sector;
        const size_t piece = std::min(e.data.size() - done, static_cast<size_t>(sector_end - at));
        if (keep()) put(content, at, e.data.data() + done, piece);
        at += static_cast<int64_t>(piece);
        done += piece;
    }
}

// The files and names as the medium has them after `calls` events, with the
// changes not yet flushed kept aside.
struct model {
    // Keyed by number rather than name, so a rename moves a name without touching content, and a
    // file outlives the loss of its name.
    std::map<int, model_file> files;
    std::map<std::string, int> names;
    std::vector<const event*> names_pending;

    model(const trace& t, size_t calls) {
        for (const auto& [name, state] : t.start) {
            int id = t.start_files.at(name);
            files[id] = {state.content, state.mtime, {}};
            names[name] = id;
        }
        for (size_t i = 0; i < calls && i < t.events.size(); ++i)
            take(t.events[i]);
    }

    void take(const event& e) {
        switch (e.what) {
        case event::kind::create:
            // The content can be flushed by fsync, but the new name stays at risk until fsync_dir.
            files[e.file] = {{}, write_time, {}};
            names_pending.push_back(&e);
            break;
        case event::kind::write:
        case event::kind::stamp:
            files[e.file].pending.push_back(&e);
            break;
        case event::kind::fsync: {
            model_file& f = files[e.file];
            // In call order, since a write dates the file write_time and so undoes an earlier
            // stamp, while a later stamp stands.
            for (const event* p : f.pending) {
                if (p->what == event::kind::write) {
                    apply_write(f.synced, *p, [] { return true; });
                    f.synced_mtime = write_time;
                } else {
                    f.synced_mtime = p->mtime;
                }
            }
            f.pending.clear();
            break;
        }
        case event::kind::rename:
        case event::kind::unlink:
            names_pending.push_back(&e);
            break;
        case event::kind::fsync_dir:
            for (const event* p : names_pending)
                rename_or_unlink(names, *p);
            names_pending.clear();
            break;
        }
    }

    // Handles a create as well. A rename whose source is absent does nothing: if the create of a
    // new file was lost, renaming it over the host leaves the host's old file in place.
    static void rename_or_unlink(std::map<std::string, int>& names, const event& e) {
        if (e.what == event::kind::create) {
            names[e.name] = e.file;
        } else if (e.what == event::kind::unlink) {
            names.erase(e.name);
        } else if (auto found = names.find(e.name); found != names.end()) {
            int id = found->second;
            names.erase(found);
            names[e.to] = id;
        }
    }
};

enum class mix { lose_all, keep_all, random };

dir_state build(const model& m, mix how, std::mt19937& random) {
    std::bernoulli_distribution coin(0.5);
    auto keep = [&] { return how == mix::keep_all || (how == mix::random && coin(random)); };
    std::map<std::string, int> names = m.names;
    // Each change is decided for itself, so a later rename may survive where an earlier one is
    // lost. Files left without a name do not enter the state.
    for (const event* p : m.names_pending)
        if (keep()) model::rename_or_unlink(names, *p);
    dir_state state;
    for (const auto& [name, id] : names) {
        const model_file& f = m.files.at(id);
        file_state s{f.synced, f.synced_mtime};
        std::vector<timespec> times{f.synced_mtime};
        for (const event* p : f.pending) {
            if (p->what == event::kind::write) {
                apply_write(s.content, *p, keep);
                times.push_back(write_time);
            } else {
                times.push_back(p->mtime);
            }
        }
        if (how == mix::keep_all) s.mtime = times.back();
        // The time is chosen apart from the sectors, so new content may carry an old date or the
        // reverse. One pending write and one pending stamp give three candidates.
        if (how == mix::random)
            s.mtime = times[std::uniform_int_distribution<size_t>(0, times.size() - 1)(random)];
        state[name] = std::move(s);
    }
    return state;
}

} // namespace

// The start is read before ready() hands over the services, and the observer is taken off after
// the run because it refers to locals of this function. Files present at the start are numbered
// from 0, and created ones follow.
trace record(const medium& where, const std::function<dos_files&()>& ready,
             const std::function<void()>& run) {
    trace t;
    t.start = where.read();
    dos_files& files = ready();
    int next_file = 0;
    for (const auto& [name, state] : t.start)
        t.start_files[name] = next_file++;
    // The files as the run sees them: by name in the directory, and by handle.
    std::map<std::string, int> names = t.start_files;
    std::map<int, int> handles;
    auto file_of = [&](int handle) {
        auto found = handles.find(handle);
        return found == handles.end() ? -1 : found->second;
    };
    files.test_seams().observe = [&](const dos_call& c) {
        const std::string service = c.service;
        event e;
        if (service == "open_read" || service == "open_write" || service == "create" ||
            service == "create_new") {
            // A handle number may come round again, so its old entry goes first; otherwise writes
            // to a file elsewhere would be taken for this one.
            handles.erase(c.handle);
            if (!where.name_of(c.path, e.name)) return;
            // A create over a name there (which the program's writes never
            // make) is taken for a new file under that name.
            const bool creates = service == "create" || service == "create_new";
            // Opening a known file is no event; it only ties the handle to the file's number.
            if (auto known = names.find(e.name); known != names.end() && !creates) {
                handles[c.handle] = known->second;
                return;
            }
            if (!creates) return;
            e.what = event::kind::create;
            e.file = next_file++;
            names[e.name] = e.file;
            handles[c.handle] = e.file;
        } else if (service == "close") {
            handles.erase(c.handle);
            return;
        } else if (service == "write" || service == "setftime" || service == "fsync") {
            e.file = file_of(c.handle);
            if (e.file < 0) return;
            e.what = service == "write"      ? event::kind::write
                     : service == "setftime" ? event::kind::stamp
                                             : event::kind::fsync;
            e.offset = c.offset;
            if (c.data) {
                const auto* from = static_cast<const uint8_t*>(c.data);
                // Copied, since the caller may reuse its buffer before the trace is examined.
                e.data.assign(from, from + c.length);
            }
            e.mtime = c.mtime;
        } else if (service == "rename") {
            if (!where.name_of(c.path, e.name) || !where.name_of(c.to, e.to)) return;
            e.what = event::kind::rename;
            if (auto moved = names.find(e.name); moved != names.end()) {
                const int id = moved->second;
                names.erase(moved);
                names[e.to] = id;
            }
        } else if (service == "unlink") {
            if (!where.name_of(c.path, e.name)) return;
            e.what = event::kind::unlink;
            names.erase(e.name);
        } else if (service == "fsync_dir") {
            if (!where.is_this(c.path)) return;
            e.what = event::kind::fsync_dir;
        } else {
            return;
        }
        t.events.push_back(std::move(e));
    };
    run();
    files.test_seams().observe = nullptr;
    return t;
}

std::vector<dir_state> states_after(const trace& t, size_t calls, int samples,
                                    std::mt19937& random) {
    const model m(t, calls);
    std::vector<dir_state> states{build(m, mix::lose_all, random), build(m, mix::keep_all, random)};
    for (int i = 0; i < samples; ++i)
        states.push_back(build(m, mix::random, random));
    return states;
}

// Either version will do, but no mixture of the two, and the date must match to the nanosecond.
bool host_whole(const dir_state& s, const invariant& inv) {
    auto host = s.find(inv.host);
    return host != s.end() && same_time(host->second.mtime, inv.date) &&
           (host->second.content == inv.original || host->second.content == inv.patched);
}

// Only the journal's presence is tested, not its content; the backup must equal the original byte
// for byte.
bool hot_backup(const dir_state& s, const invariant& inv) {
    auto backup = s.find("VUDIDU.BAK");
    return s.count("DOVARIZ.JNL") != 0 && backup != s.end() &&
           backup->second.content == inv.original;
}

// Tries a cut after 0 events up to one after the last: 10 events and 3 samples give 11 * 5 = 55
// states, unless enough faults end it sooner. The same seed draws the same random states again.
// next_run must have closed its services when it returns, as the following materialise() needs
// none open.
verdict check(const trace& t, const invariant& inv, medium& where, size_t done_after,
              const std::function<void(const dir_state& state)>& next_run, int samples,
              uint32_t seed) {
    verdict v;
    std::mt19937 random(seed);
    // One line per fault, naming the files of the state it was found in.
    auto fault = [&](size_t calls, const std::string& what, const dir_state& state) {
        if (v.faults.size() >= enough_faults) return;
        std::string line = "power cut after " + std::to_string(calls) + " of " +
                           std::to_string(t.events.size()) + " calls: " + what + "; the state:";
        for (const auto& [name, file] : state)
            line += " " + name + " (" + std::to_string(file.content.size()) + " bytes)";
        v.faults.push_back(line);
    };
    for (size_t calls = 0; calls <= t.events.size() && v.faults.size() < enough_faults; ++calls) {
        for (const dir_state& state : states_after(t, calls, samples, random)) {
            ++v.states;
            const bool whole = host_whole(state, inv);
            if (!whole && !hot_backup(state, inv))
                fault(calls, "the host is neither whole nor can it be put back", state);
            where.materialise(state);
            next_run(state);
            const dir_state after = where.read();
            if (const std::string damage = where.damage(); !damage.empty())
                fault(calls, "the next run left a volume to mend: " + damage, state);
            if (!host_whole(after, inv))
                fault(calls, "the next run left the host not whole", state);
            if (after.count("DOVARIZ.JNL")) fault(calls, "the next run left the journal", state);
            if (!whole && host_whole(after, inv)) ++v.recovered;
            // From done_after on, the original no longer passes: with 9, a cut after 8 events may
            // end in either version, one after 9 only in the patched one.
            if (calls >= done_after) {
                auto host = after.find(inv.host);
                if (host == after.end() || host->second.content != inv.patched)
                    fault(calls, "the next run undid a write that was done", state);
                else
                    ++v.patched_kept;
            }
        }
    }
    return v;
}

} // namespace crash
