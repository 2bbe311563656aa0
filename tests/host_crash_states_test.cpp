// Power cuts at every file call of a write, under the persistence model of
// support/crash_states.h: the calls of a scheme keyword, of a restore, of an
// editor's OK, of an import and of an undo are recorded, every state a power
// cut could leave is built, and each is checked before and after one more
// run. The host is always as it was or as patched with its own date, or a
// whole backup and its journal are there and the next run puts the host
// back; a write that was done is never undone; putting the host back
// survives a power cut as well; the history of writes is the one before the
// run or a whole one. The same check fails on traces with a planted fault.
// All of it runs in a directory, and in \QM inside a disk image (an MBR
// disk's FAT16 C:, a FAT12 floppy), where the program runs over the image's
// own file services and fsck.fat finds nothing to mend after any next run.
#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/dos_keys.h"
#include "durable/journal.h"
#include "formats/history.h"
#include "sample/sample_host.h"
#include "support/crash_media.h"
#include "support/crash_states.h"
#include "support/program.h"
#include "support/saved_files.h"

namespace {

using crash::event;

// Where the states lie, and how many random mixtures of unflushed changes
// are built per call (fewer on an image, where each state costs a volume
// check).
struct medium_case {
    crash::medium_kind kind;
    int samples;
};
const medium_case media[] = {
    {{"directory", std::nullopt}, 10},
    {{"mbr_fat16", crash::image_kind::mbr_fat16}, 2},
    {{"floppy_fat12", crash::image_kind::floppy_fat12}, 1},
};

class host_crash_states : public program_test, public testing::WithParamInterface<medium_case> {
  protected:
    sample_host host;
    // Where the run is recorded, and where each of its crash states is put.
    std::unique_ptr<crash::medium> run, states;

    void SetUp() override {
        program_test::SetUp();
        // The records straddle a sector boundary, so that their write can tear.
        host.offset = 149924; // Color1 at 150004, the colour block across 150016
        std::string missing;
        run = crash::make_medium(GetParam().kind, scratch, "run", missing);
        states = crash::make_medium(GetParam().kind, scratch, "state", missing);
        if (!run || !states)
            GTEST_SKIP() << missing << " is not installed (tools/deps check installs it)";
    }

    int samples() const { return GetParam().samples; }

    // The host's date as the sample maker stamps it.
    timespec host_date() const {
        const sample_date d = sample_host_date(host);
        std::tm parts{};
        parts.tm_year = d.year - 1900;
        parts.tm_mon = d.month - 1;
        parts.tm_mday = d.day;
        parts.tm_hour = d.hour;
        parts.tm_min = d.minute;
        parts.tm_sec = d.second;
        parts.tm_isdst = -1;
        return timespec{std::mktime(&parts), 0};
    }

    // The run's directory holding the host alone, and `more`.
    void fresh_host(crash::dir_state more = {}) {
        more["VUDIDU.EXE"] = {sample_host_bytes(host), host_date()};
        run->materialise(more);
    }

    // The program's state fresh (which forgets the file services' observer
    // too), over services whose current directory is that of `where`.
    static void fresh_run_in(crash::medium& where) {
        reset_run();
        catch_program_end();
        use_files(where.services());
    }
    // The program's own file services again, so that nothing holds `where`.
    static void let_go() { fresh_files(); }

    // Runs the program in the current directory as main would.
    static int run_here(const std::vector<std::string>& args, const std::vector<int>& keys) {
        script_terminal();
        script_keys(keys);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = run_dovariz(args);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        return status;
    }
    // Runs it once over `where`, and lets go of it.
    static int run_once(crash::medium& where, const std::vector<std::string>& args,
                        const std::vector<int>& keys = {}) {
        fresh_run_in(where);
        const int status = run_here(args, keys);
        let_go();
        return status;
    }

    static crash::bytes content_of(const crash::dir_state& s, const std::string& name) {
        auto found = s.find(name);
        return found == s.end() ? crash::bytes{} : found->second.content;
    }

    // The history as it was before the recorded run: a crash state holds that
    // one, none (when there was none), or a whole history.
    crash::bytes old_history;
    int torn_histories = 0, new_histories = 0;

    // The next run: the editor opened (which reads the host) and left.
    void next_run(const crash::dir_state& state) {
        const crash::bytes now = content_of(state, "DOVARIZ.HIS");
        history h;
        if (!now.empty() && now != old_history) {
            ++new_histories;
            if (!decode_history(now.data(), now.size(), h)) ++torn_histories;
        }
        run_once(*states, {}, {dos_key::esc});
    }

    // Records a run over `run` and returns the trace.
    crash::trace record(const std::vector<std::string>& args, const std::vector<int>& keys) {
        crash::trace t = crash::record(
            *run,
            [&]() -> dos_files& {
                fresh_run_in(*run);
                return run_files();
            },
            [&] { EXPECT_EQ(run_here(args, keys), 0); });
        let_go();
        return t;
    }
    // Records the run and what the host is held to.
    crash::trace record(const std::vector<std::string>& args, const std::vector<int>& keys,
                        crash::invariant& inv) {
        const crash::dir_state before = run->read();
        inv.original = content_of(before, "VUDIDU.EXE");
        inv.date = before.at("VUDIDU.EXE").mtime;
        crash::trace t = record(args, keys);
        inv.patched = content_of(run->read(), "VUDIDU.EXE");
        EXPECT_NE(inv.patched, inv.original);
        return t;
    }

    crash::verdict check(const crash::trace& t, const crash::invariant& inv, size_t done_after,
                         uint32_t seed) {
        return crash::check(
            t, inv, *states, done_after, [this](const crash::dir_state& state) { next_run(state); },
            samples(), seed);
    }
    crash::verdict check(const crash::trace& t, const crash::invariant& inv) {
        return check(t, inv, done_after(t), 20261225);
    }

    // The write is done once the journal's removal is flushed.
    static size_t done_after(const crash::trace& t) {
        for (size_t i = 0; i < t.events.size(); ++i)
            if (t.events[i].what == event::kind::unlink && t.events[i].name == "DOVARIZ.JNL")
                for (size_t j = i + 1; j < t.events.size(); ++j)
                    if (t.events[j].what == event::kind::fsync_dir) return j + 1;
        return t.events.size();
    }

    // The number of the file first created under `name`, or -1.
    static int created(const crash::trace& t, const std::string& name) {
        for (const event& e : t.events)
            if (e.what == event::kind::create && e.name == name) return e.file;
        return -1;
    }
};

TEST_P(host_crash_states, EveryPowerCutLeavesAHostTheNextRunMakesWhole) {
    struct scenario {
        const char* what;
        std::vector<std::string> args;
        std::vector<int> keys;
    };
    const std::vector<int> page_up_ok = {0, dos_key::page_up, dos_key::ctrl_enter};
    // The scheme file lies outside the medium, where the user keeps it.
    const std::string scheme_file = scratch.file("two.ini");
    const scenario scenarios[] = {
        {"spring", {"spring"}, {}},    {"restore", {"restore"}, {}},
        {"editor OK", {}, page_up_ok}, {"import", {"import", scheme_file}, {}},
        {"undo", {"undo"}, {}},
    };
    const std::string text = "[B&W]\npanels.normal = 1E\n[Laptop]\nhelp.normal = 2F\n";
    ASSERT_TRUE(write_file_bytes(scheme_file, crash::bytes(text.begin(), text.end())));
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.what);
        crash::dir_state more;
        if (s.args == std::vector<std::string>{"restore"}) {
            // Saved colours other than the host's.
            std::array<region_record, 4> stored;
            for (int r = 0; r < 4; ++r)
                stored[r] = record_of(static_cast<uint8_t>(0x11 + 0x30 * r));
            more["DOVARIZ.CLR"] = {saved_file(2, stored), host_date()};
        }
        fresh_host(more);
        if (s.args == std::vector<std::string>{"undo"}) {
            // A write to undo, with its history.
            ASSERT_EQ(run_once(*run, {"summer"}), 0);
        }
        old_history = content_of(run->read(), "DOVARIZ.HIS");
        torn_histories = new_histories = 0;
        crash::invariant inv;
        const crash::trace t = record(s.args, s.keys, inv);
        ASSERT_GE(created(t, "DOVARIZ.JN~"), 0) << "the write keeps a journal";
        const crash::verdict v = check(t, inv);
        for (const std::string& f : v.faults)
            ADD_FAILURE() << f;
        EXPECT_GT(v.recovered, 0) << "no state needed the backup: the model tore nothing";
        EXPECT_GT(v.patched_kept, 0);
        EXPECT_EQ(torn_histories, 0) << "a crash state with a torn DOVARIZ.HIS";
        EXPECT_GT(new_histories, 0) << "no crash state held a new history";
        std::printf("%s: %zu calls, %d crash states, %d put back by the next run, %d kept "
                    "patched after the write was done\n",
                    s.what, t.events.size(), v.states, v.recovered, v.patched_kept);
    }
}

// The next run's putting back is itself safe from a power cut: a cut at any
// of its calls leaves a host that one more run puts back.
TEST_P(host_crash_states, PuttingTheHostBackSurvivesAPowerCutToo) {
    crash::invariant inv;
    inv.original = inv.patched = sample_host_bytes(host);
    inv.date = host_date();
    // What a write cut short leaves: the backup, its journal, a torn record
    // with the date of the write.
    crash::bytes torn = inv.original;
    for (long i = 0; i < 40; i += 3)
        torn[static_cast<size_t>(host.record_at(2) + i)] ^= 0x21;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    run->materialise({{"VUDIDU.EXE", {torn, now}}, {"VUDIDU.BAK", {inv.original, inv.date}}});
    write_journal record;
    record.changed_at = host.record_at(2);
    record.changed_length = 40;
    record.backup_size = static_cast<int64_t>(inv.original.size());
    record.backup_hash =
        content_hash_of(inv.original.data(), static_cast<long>(inv.original.size()));
    record.host_atime = record.host_mtime = inv.date;
    fresh_run_in(*run);
    ASSERT_EQ(make_journal(run_files(), store().log, record), replace_result::done);
    let_go();

    const crash::trace t = this->record({}, {dos_key::esc});
    ASSERT_EQ(content_of(run->read(), "VUDIDU.EXE"), inv.original) << "the run put nothing back";
    const crash::verdict v = check(t, inv, t.events.size() + 1, 20261226);
    for (const std::string& f : v.faults)
        ADD_FAILURE() << f;
    EXPECT_GT(v.recovered, 0);
    std::printf("putting back: %zu calls, %d crash states, %d put back by one more run\n",
                t.events.size(), v.states, v.recovered);
}

// The checker finds the faults it is there for: a backup not flushed before
// it is named, a write without its journal (so that nothing tells the next
// run to put the host back), and a host not flushed before the write counts
// as done.
TEST_P(host_crash_states, TheCheckerCatchesPlantedFaults) {
    fresh_host();
    crash::invariant inv;
    const crash::trace t = record({"spring"}, {}, inv);
    const int backup = created(t, "VUDIDU.BA~");
    const int journal = created(t, "DOVARIZ.JN~");
    ASSERT_GE(backup, 0);
    ASSERT_GE(journal, 0);
    struct planted {
        const char* what;
        std::function<bool(const event&)> drop;
    } faults[] = {
        {"the backup not flushed",
         [&](const event& e) { return e.what == event::kind::fsync && e.file == backup; }},
        {"no journal",
         [&](const event& e) {
             return e.file == journal || e.name == "DOVARIZ.JN~" || e.name == "DOVARIZ.JNL";
         }},
        {"the host not flushed",
         [&](const event& e) {
             return e.what == event::kind::fsync && e.file == t.start_files.at("VUDIDU.EXE");
         }},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        crash::trace faulty = t;
        auto& events = faulty.events;
        const size_t before = events.size();
        events.erase(std::remove_if(events.begin(), events.end(), f.drop), events.end());
        ASSERT_LT(events.size(), before);
        EXPECT_FALSE(check(faulty, inv).faults.empty()) << "the planted fault went unseen";
    }
}

INSTANTIATE_TEST_SUITE_P(media, host_crash_states, testing::ValuesIn(media),
                         [](const auto& m) { return std::string(m.param.kind.name); });

} // namespace
