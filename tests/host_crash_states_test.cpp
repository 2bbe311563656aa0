// Power cuts at every file call of a write, under the persistence model of
// support/crash_states.h: the calls of a scheme keyword, of a restore, of an
// editor's OK, of an import and of an undo are recorded, every state a power
// cut could leave is built, and each is checked before and after one more
// run. The host is always as it was or as patched with its own date, or a
// whole backup and its journal are there and the next run puts the host
// back; a write that was done is never undone; putting the host back
// survives a power cut as well; the history of writes is the one before the
// run or a whole one. The same check fails on traces with a planted fault.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/dos_keys.h"
#include "durable/journal.h"
#include "formats/history.h"
#include "sample/sample_host.h"
#include "support/crash_states.h"
#include "support/program.h"
#include "support/saved_files.h"

namespace {

namespace fs = std::filesystem;
using crash::event;

constexpr int samples = 10; // random mixtures of unflushed changes per call

class host_crash_states : public program_test {
  protected:
    sample_host host;
    std::string run_dir, state_dir;

    void SetUp() override {
        program_test::SetUp();
        // The records straddle a sector boundary, so that their write can tear.
        host.offset = 149924; // Color1 at 150004, the colour block across 150016
        run_dir = scratch.file("run");
        state_dir = scratch.file("state");
        fs::create_directories(run_dir);
    }

    void fresh_host() {
        fs::remove_all(run_dir);
        fs::create_directories(run_dir);
        ASSERT_TRUE(write_sample_host(run_dir + "/VUDIDU.EXE", host));
    }

    // Makes `dir` current and the program's state fresh (which forgets the
    // file services' observer too).
    static void fresh_run_in(const std::string& dir) {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        reset_run();
        catch_program_end();
    }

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

    // The history as it was before the recorded run: a crash state holds that
    // one, none (when there was none), or a whole history.
    crash::bytes old_history;
    int torn_histories = 0, new_histories = 0;

    // The next run: the editor opened (which reads the host) and left.
    void next_run() {
        const crash::bytes now = read_file(state_dir + "/DOVARIZ.HIS");
        history h;
        if (!now.empty() && now != old_history) {
            ++new_histories;
            if (!decode_history(now.data(), now.size(), h)) ++torn_histories;
        }
        fresh_run_in(state_dir);
        run_here({}, {dos_key::esc});
    }

    // Records the run and returns the trace and what the host is held to.
    crash::trace record(const std::vector<std::string>& args, const std::vector<int>& keys,
                        crash::invariant& inv) {
        const crash::bytes before = read_file(run_dir + "/VUDIDU.EXE");
        inv.original = before;
        inv.date = mtime_of(run_dir + "/VUDIDU.EXE");
        fresh_run_in(run_dir);
        crash::trace t =
            crash::record(run_files(), run_dir, [&] { EXPECT_EQ(run_here(args, keys), 0); });
        inv.patched = read_file(run_dir + "/VUDIDU.EXE");
        EXPECT_NE(inv.patched, inv.original);
        return t;
    }

    crash::verdict check(const crash::trace& t, const crash::invariant& inv) {
        return crash::check(
            t, inv, state_dir, done_after(t), [this] { next_run(); }, samples, 20261225);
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

TEST_F(host_crash_states, EveryPowerCutLeavesAHostTheNextRunMakesWhole) {
    struct scenario {
        const char* what;
        std::vector<std::string> args;
        std::vector<int> keys;
    };
    const std::vector<int> page_up_ok = {0, dos_key::page_up, dos_key::ctrl_enter};
    const scenario scenarios[] = {
        {"spring", {"spring"}, {}},    {"restore", {"restore"}, {}},
        {"editor OK", {}, page_up_ok}, {"import", {"import", "two.ini"}, {}},
        {"undo", {"undo"}, {}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.what);
        fresh_host();
        if (s.args == std::vector<std::string>{"import", "two.ini"}) {
            const std::string text = "[B&W]\npanels.normal = 1E\n[Laptop]\nhelp.normal = 2F\n";
            ASSERT_TRUE(
                write_file_bytes(run_dir + "/two.ini", crash::bytes(text.begin(), text.end())));
        }
        if (s.args == std::vector<std::string>{"undo"}) {
            // A write to undo, with its history.
            fresh_run_in(run_dir);
            ASSERT_EQ(run_here({"summer"}, {}), 0);
        }
        old_history = read_file(run_dir + "/DOVARIZ.HIS");
        torn_histories = new_histories = 0;
        if (s.args == std::vector<std::string>{"restore"}) {
            // Saved colours other than the host's.
            std::array<region_record, 4> stored;
            for (int r = 0; r < 4; ++r)
                stored[r] = record_of(static_cast<uint8_t>(0x11 + 0x30 * r));
            ASSERT_TRUE(write_file_bytes(run_dir + "/DOVARIZ.CLR", saved_file(2, stored)));
        }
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
TEST_F(host_crash_states, PuttingTheHostBackSurvivesAPowerCutToo) {
    fresh_host();
    crash::invariant inv;
    inv.original = inv.patched = read_file(run_dir + "/VUDIDU.EXE");
    inv.date = mtime_of(run_dir + "/VUDIDU.EXE");
    // What a write cut short leaves: the backup, its journal, a torn record
    // with the date of the write.
    fresh_run_in(run_dir);
    ASSERT_TRUE(write_file_bytes(run_dir + "/VUDIDU.BAK", inv.original));
    const timespec times[2] = {inv.date, inv.date};
    ASSERT_EQ(utimensat(AT_FDCWD, (run_dir + "/VUDIDU.BAK").c_str(), times, 0), 0);
    write_journal record;
    record.changed_at = host.record_at(2);
    record.changed_length = 40;
    record.backup_size = static_cast<int64_t>(inv.original.size());
    record.backup_hash =
        content_hash_of(inv.original.data(), static_cast<long>(inv.original.size()));
    record.host_atime = record.host_mtime = inv.date;
    ASSERT_EQ(make_journal(run_files(), store().log, record), replace_result::done);
    crash::bytes torn = inv.original;
    for (long i = 0; i < 40; i += 3)
        torn[static_cast<size_t>(host.record_at(2) + i)] ^= 0x21;
    ASSERT_TRUE(write_file_bytes(run_dir + "/VUDIDU.EXE", torn));

    fresh_run_in(run_dir);
    const crash::trace t =
        crash::record(run_files(), run_dir, [&] { run_here({}, {dos_key::esc}); });
    ASSERT_EQ(read_file(run_dir + "/VUDIDU.EXE"), inv.original) << "the run put nothing back";
    const crash::verdict v = crash::check(
        t, inv, state_dir, t.events.size() + 1, [this] { next_run(); }, samples, 20261226);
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
TEST_F(host_crash_states, TheCheckerCatchesPlantedFaults) {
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

} // namespace
