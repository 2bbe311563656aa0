// The history and the saved colours beside the host are the program's own
// only when the user running it or the host's owner made them: another
// user's DOVARIZ.HIS, DOVARIZ.CLR or their temporaries, planted in a shared
// directory, are never used, replaced or removed, and a link at their names
// is never followed. A history that an error kept from being read stops the
// write and stays where it is; and every failure names its cause.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/schemes.h"
#include "formats/history.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/program.h"
#include "support/run_in_dir.h"
#include "support/saved_files.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

constexpr uid_t stranger = 65534;
constexpr uid_t user = 65533; // the one who runs DOVARIZ, in the runs as another user

const char* const writing = "Writing changes to VUDIDU.EXE.  Please wait...\n";
const char* const fatal = "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n";
const char* const summer_written = "VUDIDU.EXE: Color1 written (Summer).\n";

struct captured {
    int status;
    std::string out, err;
};

uid_t owner_of(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

bool root() {
    return geteuid() == 0;
}

// Another user can reach and run the file at `native_path`: every directory
// on the way and the file itself let others in.
bool others_can_run(const std::string& native_path) {
    const fs::path file = fs::absolute(native_path);
    for (fs::path at = file; at != at.root_path(); at = at.parent_path()) {
        struct stat st {};
        if (stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    }
    return true;
}

class owner_rule : public program_test {
  protected:
    sample_host host;
    bytes_t original;     // the host before any write
    bytes_t after_spring; // and after `spring`
    bytes_t kept_history; // DOVARIZ.HIS after `spring`
    bytes_t saved;        // DOVARIZ.CLR after `spring`
    bool history_opened = false;

    void SetUp() override {
        program_test::SetUp();
        ASSERT_TRUE(write_sample_host(path("VUDIDU.EXE"), host));
        original = read_file(path("VUDIDU.EXE"));
        ASSERT_EQ(run({"spring"}).status, 0);
        after_spring = read_file(path("VUDIDU.EXE"));
        kept_history = read_file(path("DOVARIZ.HIS"));
        saved = read_file(path("DOVARIZ.CLR"));
        ASSERT_FALSE(kept_history.empty());
        ASSERT_EQ(saved.size(), 161u);
    }
    void TearDown() override {
        run_files().test_seams() = {};
        program_test::TearDown();
    }
    std::string path(const std::string& name) const { return scratch.file(name); }

    // The state after `spring` again: the host, its history and saved
    // colours, and nothing else beside them.
    void back_to_spring() {
        for (const auto& e : fs::directory_iterator(scratch.native()))
            if (e.path().filename() != "VUDIDU.EXE") fs::remove_all(e.path());
        ASSERT_TRUE(write_file_bytes(path("VUDIDU.EXE"), after_spring));
        ASSERT_TRUE(write_file_bytes(path("DOVARIZ.HIS"), kept_history));
        ASSERT_TRUE(write_file_bytes(path("DOVARIZ.CLR"), saved));
    }

    // The program as main runs it, afresh; `plant` sets the run's faults.
    captured run(const std::vector<std::string>& args,
                 const std::function<void(service_faults&)>& plant = nullptr) {
        reset_run();
        catch_program_end();
        service_faults faults(run_files());
        if (plant) plant(faults);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = run_dovariz(args);
        captured c{status, testing::internal::GetCapturedStdout(), ""};
        c.err = testing::internal::GetCapturedStderr();
        run_files().test_seams().observe = nullptr;
        return c;
    }

    // Fails the first read of DOVARIZ.HIS after each time it is opened, as
    // a bad sector would, with its bytes whole on the disk.
    std::function<void(service_faults&)> history_read_fails() {
        return [this](service_faults& f) {
            history_opened = false;
            run_files().test_seams().observe = [this](const dos_call& call) {
                if (std::strcmp(call.service, "open_read") == 0 && call.path.size() >= 12 &&
                    call.path.compare(call.path.size() - 12, 12, "/DOVARIZ.HIS") == 0)
                    history_opened = true;
            };
            f.at("read").call(0).run([this] {
                if (!history_opened) return false;
                history_opened = false;
                errno = EIO;
                return true;
            });
        };
    }

    void give_to_stranger(const char* name) {
        ASSERT_EQ(lchown(path(name).c_str(), stranger, stranger), 0);
    }
};

TEST_F(owner_rule, AStrangersHistoryDrivesNoUndoAndStopsNoWrite) {
    if (!root()) GTEST_SKIP() << "only root can give files to another user";
    ASSERT_EQ(chmod(scratch.native().c_str(), 01777), 0);
    const struct {
        const char* planted;
        const char* undo_line;
        const char* write_line;
    } cases[] = {
        {"DOVARIZ.HIS",
         "DOVARIZ.HIS belongs to another user, so it is not used.  Nothing was "
         "written.\n",
         "VUDIDU.EXE was written, but not its history: DOVARIZ.HIS belongs to another user and "
         "is left as it is.\n"},
        {"DOVARIZ.HI~",
         "DOVARIZ.HI~ belongs to another user and is in the way of DOVARIZ.HIS.  Nothing was "
         "written.\n",
         "VUDIDU.EXE was written, but not its history: DOVARIZ.HI~ belongs to another user and "
         "is left as it is.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        back_to_spring();
        if (std::string(c.planted) != "DOVARIZ.HIS") {
            ASSERT_TRUE(write_file_bytes(path(c.planted), kept_history));
        }
        give_to_stranger(c.planted);
        const bytes_t planted = read_file(path(c.planted));

        // The history, whosever it is, would take the host back to its
        // colours before `spring`: the undo refuses instead.
        captured undo = run({"undo"});
        EXPECT_EQ(undo.status, 1);
        EXPECT_EQ(undo.out, "");
        EXPECT_EQ(undo.err, c.undo_line);
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring) << "undone by another's history";

        // A write goes on without the history, and its status and line say so.
        captured write = run({"summer"});
        EXPECT_EQ(write.status, 2) << write.err;
        EXPECT_EQ(write.out, std::string(writing) + summer_written);
        EXPECT_EQ(write.err, c.write_line);
        EXPECT_NE(read_file(path("VUDIDU.EXE")), after_spring);

        // Left in place, as it was, and nothing else of the history made.
        EXPECT_EQ(read_file(path(c.planted)), planted);
        EXPECT_EQ(owner_of(path(c.planted)), stranger);
        EXPECT_FALSE(file_exists(path("DOVARIZ.HI1")));
        if (std::string(c.planted) == "DOVARIZ.HI~") {
            EXPECT_EQ(read_file(path("DOVARIZ.HIS")), kept_history) << "the user's own, as it was";
        } else {
            EXPECT_FALSE(file_exists(path("DOVARIZ.HI~")));
        }
    }

    // The listing refuses another user's history, in one line.
    back_to_spring();
    give_to_stranger("DOVARIZ.HIS");
    captured listing = run({"history"});
    EXPECT_EQ(listing.status, 1);
    EXPECT_EQ(listing.out, "");
    EXPECT_EQ(listing.err, "DOVARIZ.HIS belongs to another user, so it is not used.\n");
}

TEST_F(owner_rule, AStrangersSavedColoursAreNeitherRestoredNorReplaced) {
    if (!root()) GTEST_SKIP() << "only root can give files to another user";
    ASSERT_EQ(chmod(scratch.native().c_str(), 01777), 0);
    // Saved colours unlike the host's, which a restore would write.
    const bytes_t theirs =
        saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), record_of(0x40)});

    back_to_spring();
    ASSERT_TRUE(write_file_bytes(path("DOVARIZ.CLR"), theirs));
    give_to_stranger("DOVARIZ.CLR");
    captured restore = run({"restore"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_EQ(restore.out, "Nothing restored: DOVARIZ.CLR belongs to another user, so it is not "
                           "used.\n");
    EXPECT_EQ(restore.err, "");
    EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);

    // A write cannot keep its colours in another user's file, nor replace it:
    // it goes on, and says that they are not saved.
    const struct {
        const char* planted;
        const char* line;
    } cases[] = {
        {"DOVARIZ.CLR", "VUDIDU.EXE was written, but not saved in DOVARIZ.CLR: it belongs to "
                        "another user and is left as it is.\n"},
        {"DOVARIZ.CL~", "VUDIDU.EXE was written, but not saved in DOVARIZ.CLR: DOVARIZ.CL~ "
                        "belongs to another user and is left as it is.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        back_to_spring();
        ASSERT_TRUE(write_file_bytes(path(c.planted), theirs));
        give_to_stranger(c.planted);
        captured write = run({"summer"});
        EXPECT_EQ(write.status, 2) << write.err;
        EXPECT_EQ(write.out, std::string(writing) + summer_written);
        EXPECT_EQ(write.err, c.line);
        EXPECT_EQ(read_file(path(c.planted)), theirs);
        EXPECT_EQ(owner_of(path(c.planted)), stranger);
        if (std::string(c.planted) == "DOVARIZ.CL~") {
            EXPECT_EQ(read_file(path("DOVARIZ.CLR")), saved) << "the user's own, as it was";
        }
        // The history is the user's, and keeps the write: it can be undone.
        EXPECT_EQ(run({"undo"}).status, 2) << "its colours are not saved either";
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);
    }
}

TEST_F(owner_rule, TheHostOwnersFilesAreUsed) {
    if (!root()) GTEST_SKIP() << "only root can give files to another user";
    // QM installed by another user, who ran DOVARIZ before: their history and
    // saved colours are the host's own.
    back_to_spring();
    for (const char* name : {"VUDIDU.EXE", "DOVARIZ.HIS", "DOVARIZ.CLR"})
        give_to_stranger(name);
    captured listing = run({"history"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    captured undo = run({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(read_file(path("VUDIDU.EXE")), original);
    ASSERT_TRUE(write_file_bytes(path("DOVARIZ.CLR"), saved));
    give_to_stranger("DOVARIZ.CLR");
    captured restore = run({"restore"});
    EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
    EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);
}

TEST_F(owner_rule, SavedColoursBehindALinkAreNeverRestored) {
    // The link's target holds saved colours that a restore would write.
    const bytes_t elsewhere =
        saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), record_of(0x40)});
    back_to_spring();
    ASSERT_TRUE(write_file_bytes(path("elsewhere"), elsewhere));
    std::remove(path("DOVARIZ.CLR").c_str());
    ASSERT_EQ(symlink("elsewhere", path("DOVARIZ.CLR").c_str()), 0);
    captured restore = run({"restore"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_EQ(restore.out, "Nothing restored: DOVARIZ.CLR is a link, which DOVARIZ never "
                           "follows.\n");
    EXPECT_EQ(restore.err, "");
    EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);
    EXPECT_EQ(read_file(path("elsewhere")), elsewhere);
    EXPECT_TRUE(fs::is_symlink(path("DOVARIZ.CLR")));

    // A write replaces the link by a file of its own, and the target stays.
    EXPECT_EQ(run({"summer"}).status, 0);
    EXPECT_FALSE(fs::is_symlink(path("DOVARIZ.CLR")));
    EXPECT_EQ(read_file(path("elsewhere")), elsewhere);
}

TEST_F(owner_rule, AHistoryThatCannotBeReadStaysWhereItIsAndIsNamedWithItsCause) {
    const std::string cause = "dovariz: Reading DOVARIZ.HIS failed: Input/output error.\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {"a keyword",
         {"summer"},
         std::string(writing) + fatal,
         "DOVARIZ.HIS cannot be read.  Nothing was written.\n" + cause},
        {"undo", {"undo"}, "", "DOVARIZ.HIS cannot be read.  Nothing was written.\n" + cause},
        {"restore", {"restore"}, "", "DOVARIZ.HIS cannot be read.  Nothing was written.\n" + cause},
        {"history", {"history"}, "", "DOVARIZ.HIS cannot be read.\n" + cause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        back_to_spring();
        // Another host's saved colours, so that a restore would change it.
        ASSERT_TRUE(write_file_bytes(
            path("DOVARIZ.CLR"),
            saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), record_of(0x40)})));
        captured r = run(c.args, history_read_fails());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);
        EXPECT_EQ(read_file(path("DOVARIZ.HIS")), kept_history) << "its bytes are whole";
        EXPECT_FALSE(file_exists(path("DOVARIZ.HI1"))) << "moved aside";
    }
}

TEST_F(owner_rule, AWriteThatFailedAfterMovingAHistoryAsideSaysOnlyThat) {
    // A history whose bytes are wrong is moved aside before the host is
    // written; the write then fails, and no new history begins.
    const bytes_t damaged(kept_history.begin(), kept_history.end() - 9);
    const bytes_t theirs =
        saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), record_of(0x40)});
    for (const char* word : {"summer", "restore"}) {
        SCOPED_TRACE(word);
        back_to_spring();
        ASSERT_TRUE(write_file_bytes(path("DOVARIZ.HIS"), damaged));
        ASSERT_TRUE(write_file_bytes(path("DOVARIZ.CLR"), theirs));
        captured r = run({word}, [](service_faults& f) {
            f.at("write").after("open_write").fail(ENOSPC); // the host's own write
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("DOVARIZ.HIS is damaged.  It was kept as DOVARIZ.HI1.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("a new history"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);
        EXPECT_EQ(read_file(path("DOVARIZ.HI1")), damaged);
        EXPECT_FALSE(file_exists(path("DOVARIZ.HIS"))) << "begun by a write that failed";
    }
}

TEST_F(owner_rule, NoSingleFailingLookOrReadLosesTheHistory) {
    // Whichever one call fails, the history of the writes before is kept,
    // in place; no line tells of a new history; a write that did not happen
    // left the host as it was and says why.
    const auto kept_states = [&] {
        history before, now;
        if (!decode_history(kept_history.data(), kept_history.size(), before)) return false;
        const bytes_t bytes = read_file(path("DOVARIZ.HIS"));
        if (!decode_history(bytes.data(), bytes.size(), now) ||
            now.states.size() < before.states.size())
            return false;
        for (size_t i = 0; i < before.states.size(); ++i)
            if (now.states[i].block != before.states[i].block) return false;
        return true;
    };
    for (const char* service : {"entry", "open_read", "identify", "read"}) {
        back_to_spring();
        int calls = 0;
        run({"summer"}, [&](service_faults& f) {
            f.at(service).call(0).run([&] {
                ++calls;
                return false;
            });
        });
        ASSERT_GT(calls, 0) << service;
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(std::string(service) + " call " + std::to_string(n));
            back_to_spring();
            captured r = run({"summer"}, [&](service_faults& f) { f.at(service).call(n).fail(); });
            EXPECT_TRUE(kept_states());
            EXPECT_FALSE(file_exists(path("DOVARIZ.HI1"))) << r.err;
            EXPECT_EQ(r.err.find("a new history"), std::string::npos) << r.err;
            if (r.status == 1) {
                EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);
                EXPECT_NE(r.err, "") << r.out;
            }
        }
    }
}

TEST_F(owner_rule, TheLineAfterTheFailureNamesTheHistoryOrTheSavedColours) {
    const bytes_t damaged(kept_history.begin(), kept_history.end() - 9);
    const struct {
        const char* what;
        std::function<void()> plant_files;
        std::function<void(service_faults&)> plant_faults;
        const char* err;
    } cases[] = {
        {"the history cannot be replaced",
         // Begun anew, it is written before the host: after the backup and the journal.
         [this] { std::remove(path("DOVARIZ.HIS").c_str()); },
         [](service_faults& f) { f.at("rename").call(3).fail(EPERM); },
         "DOVARIZ.HIS could not be written.  Nothing was written.\n"
         "dovariz: Renaming DOVARIZ.HI~ to DOVARIZ.HIS failed: Operation not permitted.\n"},
        {"a damaged history cannot be moved aside",
         [&] { ASSERT_TRUE(write_file_bytes(path("DOVARIZ.HIS"), damaged)); },
         // After the backup's and the journal's renames: the one that moves it aside.
         [](service_faults& f) { f.at("rename").call(3).fail(EPERM); },
         "DOVARIZ.HIS cannot be used or moved aside.  Nothing was written.\n"
         "dovariz: Renaming DOVARIZ.HIS to DOVARIZ.HI1 failed: Operation not permitted.\n"},
        {"a damaged history and no free name to keep it under",
         [&] {
             ASSERT_TRUE(write_file_bytes(path("DOVARIZ.HIS"), damaged));
             for (char n = '1'; n <= '9'; ++n)
                 ASSERT_TRUE(write_file_bytes(path(std::string("DOVARIZ.HI") + n), bytes_t{1}));
         },
         nullptr,
         "DOVARIZ.HIS cannot be used or moved aside.  Nothing was written.\n"
         "dovariz: DOVARIZ.HI1 to DOVARIZ.HI9 are all taken; move them away.\n"},
        {"a directory at the saved colours' name",
         [this] {
             std::remove(path("DOVARIZ.CLR").c_str());
             fs::create_directory(path("DOVARIZ.CLR"));
         },
         nullptr, "A directory is in the place of DOVARIZ.CLR.  Nothing was written.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        back_to_spring();
        if (c.plant_files) c.plant_files();
        captured r = run({"summer"}, c.plant_faults);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, std::string(writing) + fatal);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), after_spring);
    }

    // Saved colours lost after the write: the write is told, and the cause.
    // The history holds the host's colours already, so nothing of it is
    // written before the host: the backup's, the journal's, the saved colours'.
    back_to_spring();
    captured r = run({"summer"}, [](service_faults& f) { f.at("rename").call(3).fail(EIO); });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, std::string(writing) + summer_written);
    EXPECT_EQ(r.err, "VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n"
                     "dovariz: Renaming DOVARIZ.CL~ to DOVARIZ.CLR failed: Input/output error.\n");
}

// The same as a user who is not root would meet it: QM in a shared, sticky
// directory, where another user's files can be neither replaced nor removed.
TEST_F(owner_rule, InASharedDirectoryAnotherUsersFilesStopNothingAndChangeNothing) {
    if (!root()) GTEST_SKIP() << "only root can run the program as another user";
    struct stat st {};
    if (stat(DOVARIZ_BINARY, &st) != 0) GTEST_SKIP() << "program not built";
    if (!others_can_run(DOVARIZ_BINARY)) GTEST_SKIP() << "the program is closed to other users";
    const std::string qm = path("qm"), logs = path("logs");
    ASSERT_EQ(chmod(scratch.native().c_str(), 0755), 0);
    fs::create_directory(qm);
    fs::create_directory(logs);
    ASSERT_EQ(chmod(qm.c_str(), 01777), 0);
    ASSERT_EQ(chmod(logs.c_str(), 0777), 0);
    ASSERT_TRUE(write_file_bytes(qm + "/VUDIDU.EXE", after_spring));
    ASSERT_EQ(chown((qm + "/VUDIDU.EXE").c_str(), user, user), 0);
    // Another user's history would undo `spring`; their saved colours would
    // put in colours of their choosing.
    const bytes_t theirs =
        saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), record_of(0x40)});
    ASSERT_TRUE(write_file_bytes(qm + "/DOVARIZ.HIS", kept_history));
    ASSERT_TRUE(write_file_bytes(qm + "/DOVARIZ.CLR", theirs));
    for (const char* name : {"DOVARIZ.HIS", "DOVARIZ.CLR"})
        ASSERT_EQ(chown((qm + "/" + name).c_str(), stranger, stranger), 0);

    int logs_made = 0;
    const auto as_user = [&](const std::vector<std::string>& args) {
        return run_in_dir(qm, args, logs + "/" + std::to_string(++logs_made), "", user);
    };
    finished_run undo = as_user({"undo"});
    ASSERT_EQ(owner_of(logs + "/1.out"), user) << "run as the user";
    EXPECT_EQ(undo.status, 1) << undo.err;
    EXPECT_EQ(undo.err, "DOVARIZ.HIS belongs to another user, so it is not used.  Nothing was "
                        "written.\n");
    finished_run restore = as_user({"restore"});
    EXPECT_EQ(restore.status, 1) << restore.err;
    EXPECT_EQ(restore.out,
              "Nothing restored: DOVARIZ.CLR belongs to another user, so it is not used.\n");
    EXPECT_EQ(read_file(qm + "/VUDIDU.EXE"), after_spring);

    finished_run write = as_user({"summer"});
    EXPECT_EQ(write.status, 2) << write.err;
    EXPECT_EQ(write.out, std::string(writing) + summer_written);
    EXPECT_EQ(write.err, "VUDIDU.EXE was written, but not saved in DOVARIZ.CLR: it belongs to "
                         "another user and is left as it is.\n"
                         "VUDIDU.EXE was written, but not its history: DOVARIZ.HIS belongs to "
                         "another user and is left as it is.\n");
    EXPECT_NE(read_file(qm + "/VUDIDU.EXE"), after_spring);
    EXPECT_EQ(read_file(qm + "/DOVARIZ.HIS"), kept_history);
    EXPECT_EQ(read_file(qm + "/DOVARIZ.CLR"), theirs);
    for (const char* name :
         {"VUDIDU.BAK", "DOVARIZ.JNL", "DOVARIZ.HI~", "DOVARIZ.CL~", "DOVARIZ.HI1"})
        EXPECT_FALSE(file_exists(qm + "/" + name)) << name;
}

} // namespace
