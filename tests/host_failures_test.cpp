// Writes that must go to the right file and report the truth: the current
// directory never taken for another, the save dialog's write holding the
// ending signals until its outcome is told, what holds after a partial
// failure, files that are not regular never opened, and the step and reason
// of every failure on standard error beside the usual line.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "console/dos_keys.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/crash_media.h"
#include "support/program.h"
#include "support/saved_files.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

const char* const writing = "Writing changes to VUDIDU.EXE.  Please wait...\n";
const char* const fatal = "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n";

class host_failures : public program_test {
  protected:
    sample_host host;
    bytes_t original;

    void SetUp() override {
        program_test::SetUp();
        ASSERT_TRUE(write_sample_host(path("VUDIDU.EXE"), host));
        original = read_file(path("VUDIDU.EXE"));
    }
    std::string path(const std::string& name) const { return scratch.file(name); }

    struct run_result {
        int status;
        std::string out, err;
    };
    // The program as main runs it, from a fresh state in the current directory.
    static run_result run(const std::vector<std::string>& args,
                          const std::function<void(service_faults&)>& plant = nullptr) {
        reset_run();
        catch_program_end();
        service_faults faults(run_files());
        if (plant) plant(faults);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = run_dovariz(args);
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }
};

// The same runs on every medium: in a directory, and in \QM inside disk
// images over the image's own file services, where after each fsck.fat
// finds nothing to mend.
class host_failures_on : public host_failures,
                         public testing::WithParamInterface<crash::medium_kind> {
  protected:
    std::unique_ptr<crash::medium> where;
    timespec date{};

    void SetUp() override {
        host_failures::SetUp();
        date = mtime_of(path("VUDIDU.EXE"));
        std::string missing;
        where = crash::make_medium(GetParam(), scratch, "host", missing);
        if (!where) GTEST_SKIP() << missing << " is not installed (tools/deps check installs it)";
    }
    // The host's directory holding the host and `files`.
    void start_with(crash::dir_state files) {
        fresh_files(); // nothing holds the medium
        files["VUDIDU.EXE"] = {original, date};
        where->materialise(files);
        start_date = where->read().at("VUDIDU.EXE").mtime;
    }
    timespec start_date{}; // the host's date as the medium keeps it
    crash::bytes now(const char* name) const {
        const crash::dir_state s = where->read();
        auto found = s.find(name);
        return found == s.end() ? crash::bytes{} : found->second.content;
    }
    // The program as main runs it over the medium, from a fresh state.
    run_result run_on(const std::vector<std::string>& args,
                      const std::function<void(service_faults&)>& plant) {
        reset_run();
        catch_program_end();
        use_files(where->services());
        service_faults faults(run_files());
        if (plant) plant(faults);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = run_dovariz(args);
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }
};

TEST_F(host_failures, TheCurrentDirectoryIsNeverTakenForAnother) {
    // A host in q/we\ird, and a decoy in q/we/ird that the DOS form of the
    // first directory's name would lead to.
    std::remove(path("VUDIDU.EXE").c_str());
    for (const char* dir : {"q/we\\ird", "q/we/ird", "good"}) {
        fs::create_directories(path(dir));
        ASSERT_TRUE(write_sample_host(path(dir) + "/VUDIDU.EXE", host));
    }
    ASSERT_EQ(chdir(path("q/we\\ird").c_str()), 0);
    run_result r = run({"spring"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(path("q/we\\ird/VUDIDU.EXE")), original) << "the host here is used";
    EXPECT_TRUE(file_exists(path("q/we\\ird/DOVARIZ.CLR")));
    EXPECT_EQ(read_file(path("q/we/ird/VUDIDU.EXE")), original) << "the decoy was written";
    EXPECT_FALSE(file_exists(path("q/we/ird/DOVARIZ.CLR")));

    // A current directory that cannot be read: only PATH is searched.
    fs::create_directories(path("gone"));
    ASSERT_EQ(chdir(path("gone").c_str()), 0);
    ASSERT_EQ(rmdir(path("gone").c_str()), 0);
    r = run({"spring"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(writing) + fatal);
    setenv("PATH", path("good").c_str(), 1);
    r = run({"spring"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(path("good/VUDIDU.EXE")), original);
    ASSERT_EQ(chdir(scratch.native().c_str()), 0);
}

volatile sig_atomic_t terms_seen = 0;
void count_term(int) {
    terms_seen = terms_seen + 1;
}

// A SIGTERM while the save dialog's write makes the backup: the write goes
// on, and the program ends telling it, as after OK, not as one that wrote
// nothing.
TEST_F(host_failures, ASignalDuringTheSaveDialogsWriteWaitsForItsOutcome) {
    struct sigaction act {
    }, old{};
    act.sa_handler = count_term;
    sigaction(SIGTERM, &act, &old);
    terms_seen = 0;
    script_terminal();
    const std::vector<int> keys = {0, dos_key::page_up, 0, dos_key::alt_b, 0, dos_key::alt_y};
    run_result r = run({}, [&](service_faults& faults) {
        faults.at("write").after("create_new").run([] {
            raise(SIGTERM);
            return false;
        });
        script_keys(keys);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(terms_seen, 0) << "held to the end";
    EXPECT_EQ(r.out, "VUDIDU.EXE: Color1 written.\n");
    EXPECT_NE(read_file(path("VUDIDU.EXE")), original);
    EXPECT_TRUE(file_exists(path("DOVARIZ.CLR")));
    reset_run(); // lets the held signal in
    EXPECT_EQ(terms_seen, 1);
    sigaction(SIGTERM, &old, nullptr);
}

TEST_P(host_failures_on, AfterAPartialFailureTheLinesSayWhatHolds) {
    const bytes_t saved_before =
        saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), record_of(0x40)});
    struct {
        const char* what;
        std::vector<std::string> args;
        const char* service;
        const char* after;
        int status;
        bool host_new;
        bool saved_new;
        const char* err;
    } cases[] = {
        {"restore: the host's close fails after its flush",
         {"restore"},
         "close",
         "open_write",
         0,
         true,
         false,
         ""},
        {"no backup: the date not set back",
         {"noback"},
         "setftime",
         "open_write",
         1,
         true,
         false,
         "VUDIDU.EXE was written, but its date could not be set back; there is no backup.\n"
         "dovariz: Setting the date of VUDIDU.EXE failed: Input/output error.\n"},
        {"the saved colours' directory not flushed",
         {"spring"},
         "fsync_dir",
         "rename",
         2,
         true,
         true,
         "DOVARIZ.CLR was saved, but the disk did not confirm it; a power cut may still lose "
         "it.\n"
         "dovariz: Flushing the directory of VUDIDU.EXE failed: Input/output error.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_with({{"DOVARIZ.CLR", {saved_before, date}}});
        script_terminal();
        run_result r = run_on(c.args, [&](service_faults& faults) {
            // "noback" opens the editor: a colour changed, then OK.
            script_keys({0, dos_key::page_up, dos_key::ctrl_enter});
            if (std::string(c.service) == "fsync_dir") {
                // The flush right after DOVARIZ.CLR is named, however many
                // came before it.
                auto named = std::make_shared<int>(0); // 1 named, 2 its flush failed
                run_files().test_seams().observe = [named](const dos_call& call) {
                    const std::string to = call.to;
                    if (std::string(call.service) == "rename" && *named == 0 && to.size() >= 11 &&
                        to.compare(to.size() - 11, 11, "DOVARIZ.CLR") == 0)
                        *named = 1;
                };
                faults.at("fsync_dir").call(0).run([named] {
                    if (*named != 1) return false;
                    *named = 2;
                    return true;
                });
            } else {
                faults.at(c.service).after(c.after).fail();
            }
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(now("VUDIDU.EXE") != original, c.host_new);
        EXPECT_EQ(now("DOVARIZ.CLR") != saved_before, c.saved_new);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(where->damage(), "");
    }
}

// A FIFO at any name the program opens: nothing waits (the lock and the held
// signals with it), the file found is the file written, and a FIFO at the
// saved colours' name is refused with its reason.
TEST_F(host_failures, NoOpenWaitsOnAFileThatIsNotRegular) {
    alarm(20); // a fault here would hang: end the test instead
    ASSERT_EQ(mkfifo(path("DOVARIZ.CLR").c_str(), 0644), 0);
    run_result r = run({"restore"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Nothing restored: DOVARIZ.CLR cannot be found or read beside VUDIDU.EXE.\n");
    EXPECT_EQ(r.err, "dovariz: Opening DOVARIZ.CLR failed: not a regular file.\n");
    EXPECT_EQ(read_file(path("VUDIDU.EXE")), original);

    // A FIFO called VUDIDU.EXE beside a real vudidu.exe, and FIFOs at the
    // program's own names: the write patches vudidu.exe and nothing else.
    ASSERT_EQ(std::rename(path("VUDIDU.EXE").c_str(), path("vudidu.exe").c_str()), 0);
    ASSERT_EQ(mkfifo(path("VUDIDU.EXE").c_str(), 0644), 0);
    for (const char* name : {"VUDIDU.BAK", "VUDIDU.BA~", "DOVARIZ.JNL", "DOVARIZ.JN~"})
        ASSERT_EQ(mkfifo(path(name).c_str(), 0644), 0);
    r = run({"spring"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(path("vudidu.exe")), original);
    struct stat st {};
    ASSERT_EQ(lstat(path("VUDIDU.EXE").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    alarm(0);
}

TEST_P(host_failures_on, EveryFailureNamesItsStepAndReason) {
    struct {
        const char* what;
        std::vector<std::string> args;
        std::function<void(service_faults&)> plant;
        const char* out;
        const char* err;
    } cases[] = {
        {"no room for the backup",
         {"spring"},
         [](service_faults&) { run_files().test_seams().freespace = [] { return int64_t{1000}; }; },
         fatal,
         "dovariz: not enough free space for VUDIDU.BAK: 240000 bytes needed, 1000 free.\n"},
        {"a host that is not writable",
         {"spring"},
         [](service_faults& f) { f.at("open_write").fail(EACCES); },
         fatal,
         "dovariz: Opening VUDIDU.EXE for writing failed: Permission denied.\n"},
        {"a VUDIDU.BAK of another user in a sticky directory",
         {"spring"},
         [](service_faults& f) { f.at("rename").fail(EPERM); },
         fatal,
         "dovariz: Renaming VUDIDU.BA~ to VUDIDU.BAK failed: Operation not permitted.\n"},
        {"a write while the backup is made",
         {"spring"},
         [](service_faults& f) { f.at("write").after("create_new").fail(ENOSPC); },
         fatal,
         "dovariz: Writing VUDIDU.BA~ failed: No space left on device.\n"},
        {"a flush while the backup is made",
         {"spring"},
         [](service_faults& f) { f.at("fsync").fail(EIO); },
         fatal,
         "dovariz: Flushing VUDIDU.BA~ failed: Input/output error.\n"},
        {"restore on a read-only mount",
         {"restore"},
         [](service_faults& f) { f.at("create_new").fail(EROFS); },
         "",
         "Cannot create VUDIDU.BAK.  Nothing was written.\n"
         "dovariz: Creating VUDIDU.BA~ failed: Read-only file system.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(
            {{"DOVARIZ.CLR",
              {saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), record_of(0x40)}),
               date}}});
        run_result r = run_on(c.args, c.plant);
        EXPECT_EQ(r.status, 1);
        const bool keyword = c.args[0] != "restore";
        EXPECT_EQ(r.out, keyword ? std::string(writing) + c.out : std::string(c.out));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(now("VUDIDU.EXE"), original);
        EXPECT_EQ(where->damage(), "");
    }
}

// Any one call of a scheme keyword's write failing, whichever service and
// whichever of its calls: the run ends with the status that tells what it
// did, the host is as it was or as patched with its date (or a whole backup
// and its journal are there, and the next run puts the host back), and the
// volume is sound after both runs.
TEST_P(host_failures_on, AnyOneCallFailingLeavesAWholeHost) {
    start_with({});
    std::map<std::string, int> asked; // each service, and how often the write asks it
    run_result r = run_on({"spring"}, [&](service_faults& faults) {
        for (int s = 0; s < dos_service_count; ++s)
            faults.at(static_cast<dos_service>(s)).call(0).run([&asked, s] {
                ++asked[service_name(static_cast<dos_service>(s))];
                return false;
            });
    });
    ASSERT_EQ(r.status, 0) << r.err;
    const bytes_t patched = now("VUDIDU.EXE");
    ASSERT_NE(patched, original);
    int runs = 0;
    for (const auto& [service, count] : asked) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(service + " call " + std::to_string(n) + " of " + std::to_string(count));
            start_with({});
            ++runs;
            r = run_on({"spring"}, [&](service_faults& f) { f.at(service).call(n).fail(); });
            const crash::dir_state after = where->read();
            const bytes_t host_now = now("VUDIDU.EXE");
            const bool whole = host_now == original || host_now == patched;
            EXPECT_TRUE(whole || (after.count("VUDIDU.BAK") && after.count("DOVARIZ.JNL")))
                << r.out << r.err;
            if (r.status == 0) {
                EXPECT_EQ(host_now, patched) << r.err;
                EXPECT_EQ(after.count("DOVARIZ.JNL"), 0u);
            }
            EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
            if (r.status != 0) {
                EXPECT_NE(r.out + r.err, "") << "a failure without a line";
            }
            EXPECT_EQ(where->damage(), "");
            // The next run leaves the host whole, with its date, and no journal.
            fresh_files();
            run_on({"info"}, nullptr);
            const crash::dir_state next = where->read();
            ASSERT_TRUE(next.count("VUDIDU.EXE"));
            const bytes_t host_next = next.at("VUDIDU.EXE").content;
            EXPECT_TRUE(host_next == original || host_next == patched);
            EXPECT_TRUE(same_time(next.at("VUDIDU.EXE").mtime, start_date));
            EXPECT_EQ(next.count("DOVARIZ.JNL"), 0u);
            EXPECT_EQ(where->damage(), "");
        }
    }
    std::printf("%zu services asked, %d runs with one call failing\n", asked.size(), runs);
}

INSTANTIATE_TEST_SUITE_P(media, host_failures_on, testing::ValuesIn(crash::every_medium),
                         [](const auto& m) { return std::string(m.param.name); });

} // namespace
