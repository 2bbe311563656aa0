// The command line end to end, in process: keywords, usage text, exit status,
// and the return to the user's directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/mistakes.h"
#include "colour/schemes.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/program.h"

namespace {

// Checks what a user sees and keeps after one command: each test puts a sample host in the scratch
// directory or leaves it out, gives `run` a list of words, then compares stdout, stderr and
// status, and often the bytes of the host and of DOVARIZ.CLR. Tests of region keywords read
// `sess()` and `edited_region()` after the run instead, because the editor cannot open without a
// terminal. That state outlives a run, so the loops call `reset_run` before each round. The last
// test feeds scripted keys to `run_dovariz` itself.
const char* const usage_text =
    "\n\n"
    "Usage:  DOVARIZ [color] [region] [noback] [restore] [?]\n\n"
    "[color]   : Enter predefined color setting, which are:\n"
    "            Default1, Default2, Spring, Summer, Fall, Winter\n\n"
    "[region]  : Select the color region you want to come up when \n"
    "            you enter QM Color Editor from the following\n"
    "            B&W, Laptop, Color1, Color2\n\n"
    "[noback]  : Does not backup VUDIDU.EXE when making changes\n\n"
    "[restore] : Restores previously saved colors\n\n"
    "[?]       : This screen\n"
    "\n"
    "show [region]  : Shows a region's colours and how readable they are\n"
    "export file    : Saves all colours in a scheme file (- for standard output)\n"
    "import file    : Writes a scheme file's colours into VUDIDU.EXE (- for input)\n"
    "undo           : Puts back the colours as they were before the last write\n"
    "history        : Lists the colours written so far, newest first\n"
    "shot [screen] file : Draws a screen as a picture (.png, .svg, .html)\n"
    "schemes        : Lists the gallery's schemes and the built-in ones\n"
    "gallery dir    : Writes a page with pictures of every gallery scheme\n"
    "--help, -h     : This text, on standard output\n"
    "--version      : Prints the version of DOVARIZ\n";

run_result run(const std::vector<std::string>& args) {
    return run_printing(args);
}

// Compared exactly, capitals included: runs without a word, with a region keyword or with
// `restore` print this form, while a scheme keyword's write prints "FATAL ERROR!" in capitals.
const char* const read_failure_line = "Fatal Error!  Can not find or open VUDIDU.EXE.\n";

// Gives an empty string when `getcwd` fails, so a lost directory shows up as an unequal path and
// not as a crash.
std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

class app_entry : public program_test {
  protected:
    std::string host_file() const { return scratch.file("VUDIDU.EXE"); }
    // The ASSERT returns from this helper alone: when the host cannot be written the test is
    // marked as failed, but its body still goes on to the next statement.
    void make_host(const sample_host& host = {}) {
        ASSERT_TRUE(write_sample_host(host_file(), host));
    }
    // Takes the record's place from a default `sample_host`, not from the file, so it fits only
    // hosts written with the default table offset; a test that moves the table must compute its
    // own place. The host has to exist and reach past the record. Regions count as in the program:
    // 1 is B&W, 2 Color1, 3 Laptop, 4 Color2.
    std::vector<uint8_t> region(int n) const {
        auto bytes = read_file(host_file());
        long at = sample_host{}.record_at(n);
        return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + record_size);
    }
};

TEST_F(app_entry, UsageTextOnStdoutWhenAskedAndOnStderrWithStatusTwoForAMistake) {
    make_host();
    // Kept for the end of the test, where one comparison covers the help words and all the
    // mistakes together.
    auto before = read_file(host_file());
    // Asked for, by the program's own word and by the usual options.
    for (const char* word : {"?", "--help", "-h"}) {
        reset_run();
        catch_program_end();
        auto asked = run({word});
        EXPECT_EQ(asked.out, usage_text) << word;
        EXPECT_EQ(asked.err, "") << word;
        EXPECT_EQ(asked.status, 0) << word;
    }
    // A typo or an extra argument must not look like success to a script, and
    // the line before the usage text says which word was wrong.
    const struct {
        std::vector<std::string> args;
        // Holds the message without the "dovariz: " before it and the line end after it; the loop
        // below adds both.
        const char* line;
    } mistakes[] = {
        {{"sprng"}, "unknown keyword 'sprng' (did you mean 'spring'?)"},
        {{"sprnig"}, "unknown keyword 'sprnig' (did you mean 'spring'?)"},
        {{"SPRINGS"}, "unknown keyword 'SPRINGS' (did you mean 'spring'?)"},
        {{"SPR"}, "unknown keyword 'SPR'"},
        {{"SPRING."}, "unknown keyword 'SPRING.' (did you mean 'spring'?)"},
        {{"default3"}, "unknown keyword 'default3' (did you mean 'default1' or 'default2'?)"},
        {{"histroy"}, "unknown keyword 'histroy' (did you mean 'history'?)"},
        {{"galery", "out"}, "unknown keyword 'galery' (did you mean 'gallery'?)"},
        {{"shto"}, "unknown keyword 'shto' (did you mean 'shot'?)"},
        {{"purple"}, "unknown keyword 'purple'"},
        {{""}, "unknown keyword ''"},
        {{"b\x1b[2J\a"}, "unknown keyword 'b\\e[2J\\x07'"},
        {{"--hlep"}, "unknown option '--hlep' (--help, -h, --version)"},
        {{"--HELP"}, "unknown option '--HELP' (--help, -h, --version)"},
        {{"a", "b"}, "unknown keyword 'a'"},
        {{"SPRING", "NOBACK"}, "'spring' takes no word after it: one keyword at a time"},
        {{"restore", "x"}, "'restore' takes no word after it: one keyword at a time"},
        {{"?", "spring"}, "'?' takes no word after it: one keyword at a time"},
        {{"--version", "x"}, "'--version' takes no word after it: one keyword at a time"},
        {{"export"}, "'export' needs a word after it: a file name (- for standard output)"},
        {{"export", "a", "b"},
         "'export' takes one word after it: a file name (- for standard output)"},
        {{"show", "purple"}, "'purple' is no region (b&w, laptop, color1, color2)"},
        {{"show", "colr1"},
         "'colr1' is no region (b&w, laptop, color1, color2); did you mean 'color1'?"},
        {{"show", "color1", "x"}, "'show' takes at most one word after it: a region"},
        {{"import"}, "'import' needs a word after it: a file name (- for standard input)"},
        {{"undo", "x"}, "'undo' takes no word after it"},
        {{"HISTORY", "x"}, "'history' takes no word after it"},
    };
    for (const auto& m : mistakes) {
        // Names the first word alone, so rows that share it, such as the two for "export" that
        // differ in their count of words, are told apart by the expected text in the failure.
        SCOPED_TRACE(m.args[0]);
        reset_run();
        catch_program_end();
        auto r = run(m.args);
        // The message and the usage text are checked as one string, so nothing may come between or
        // after them. For "sprng" that is "dovariz: unknown keyword 'sprng' (did you mean
        // 'spring'?)", a line end, then the usage text with its own two leading line ends.
        EXPECT_EQ(r.err, std::string("dovariz: ") + m.line + "\n" + usage_text);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 2);
    }
    // Matters most for rows such as "SPRING NOBACK" and "restore x", whose first word alone would
    // write: the extra word has to be refused before the host is touched.
    EXPECT_EQ(read_file(host_file()), before);
    EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.CLR")));
}

TEST_F(app_entry, VersionOnStdoutWithStatusZero) {
    auto r = run({"--version"});
    EXPECT_EQ(r.out, "dovariz 1.00.24\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A slip of the finger is near a known word; another word is not.
TEST(command_line_mistakes, NearWordsAreTheClosestKnownWordsWithinAFewEdits) {
    // A short list of its own, so the expected neighbours do not change when the program gains a
    // keyword. Its order counts: equally near words come back in it, as "color1" before "color2".
    const std::vector<std::string> known = {"spring", "summer", "color1", "color2", "b&w", "undo"};
    const struct {
        const char* typed;
        // Empty means no suggestion. "colr1" is one edit from "color1" but two from "color2", so
        // just the first is expected; "ud" is two edits from "undo" and gets none, while
        // "summmmer", also two edits from its word, still gets "summer" because it is longer.
        std::vector<std::string> near;
    } cases[] = {
        {"sprnig", {"spring"}},          // two letters swapped: one edit
        {"SPRIGN", {"spring"}},          // in any case
        {"sping", {"spring"}},           // one letter left out
        {"color", {"color1", "color2"}}, // equally near: both, in the order given
        {"colr1", {"color1"}},           // the nearest only
        {"bw", {"b&w"}},                 // short words: one edit
        {"ud", {}},                      // two edits is too many for a short word
        {"summmmer", {"summer"}},        // a longer word allows more
        {"winter", {}},                  // nothing near
        {"spring", {}},                  // the word itself is no mistake
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(near_words(c.typed, known), c.near) << c.typed;
}

TEST_F(app_entry, SchemeKeywordsInAnyCaseWriteRegionTwo) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"spring", scheme_spring},    {"Spring", scheme_spring}, {"SUMMER", scheme_summer},
        {"fall", scheme_fall},        {"wInTeR", scheme_winter}, {"default1", scheme_default1},
        {"DEFAULT2", scheme_default2}};
    // Indexed by the scheme constants, so the order here must follow their values from 0 to 5; a
    // new or reordered scheme needs the same change here.
    const char* const names[] = {"Default #1", "Default #2", "Spring", "Summer", "Fall", "Winter"};
    for (const auto& [word, scheme] : cases) {
        reset_run();
        catch_program_end();
        // A fresh host for each word, so that the colours found in region 2 come from this round's
        // write and not from the one before.
        make_host();
        auto r = run({word});
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_EQ(r.out, std::string("Writing changes to VUDIDU.EXE.  Please wait...\n"
                                     "VUDIDU.EXE: Color1 written (") +
                             names[scheme] + ").\n")
            << word;
        EXPECT_EQ(r.err, "") << word;
        auto expected = scheme_record(scheme);
        EXPECT_EQ(region(2), std::vector<uint8_t>(expected.begin(), expected.end())) << word;
        auto bandw = sample_host::default_regions()[0];
        // The B&W record lies just before Color1's, so a write that began too early would show
        // here; its 40 bytes must still be the sample's.
        auto got = region(1);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(got[i], bandw[i]) << word << " byte " << i;
        // A scheme keyword leaves no VUDIDU.BAK, even though `noback` was not given.
        EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
        // One leading byte and four region records of 40 bytes: 1 + 4 * 40 = 161.
        EXPECT_EQ(read_file(scratch.file("DOVARIZ.CLR")).size(), 161u);
    }
}

// A scheme file may name a scheme by its title ("Default #1"); the command
// line takes only the keyword itself.
TEST_F(app_entry, ASchemeTitleIsNoKeyword) {
    // Each spelling becomes a real keyword once its punctuation or space is dropped, so a lenient
    // comparison of names would accept it and write.
    for (const char* word : {"Default#1", "default-1", "DEFAULT_2", "de fault1"}) {
        reset_run();
        catch_program_end();
        make_host();
        const auto before = read_file(host_file());
        auto r = run({word});
        EXPECT_EQ(r.status, usage_status) << word;
        EXPECT_EQ(read_file(host_file()), before) << word;
        EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.CLR"))) << word;
    }
}

TEST_F(app_entry, SchemeKeywordWithoutHostFailsWithStatusOne) {
    auto r = run({"SPRING"});
    EXPECT_EQ(r.status, 1);
    // The progress line is printed before the host is looked for, so it stands ahead of the error,
    // and both go to stdout.
    EXPECT_EQ(r.out, "Writing changes to VUDIDU.EXE.  Please wait...\n"
                     "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n");
}

TEST_F(app_entry, HostAlongPathIsWrittenAndTheUserDirectoryComesBack) {
    std::filesystem::create_directories(scratch.file("qm"));
    std::filesystem::create_directories(scratch.file("work"));
    ASSERT_TRUE(write_sample_host(scratch.file("qm/VUDIDU.EXE"), sample_host{}));
    // The first directory on PATH does not exist, so the search has to pass over it and go on to
    // "qm".
    setenv("PATH", (scratch.file("nothing") + ":" + scratch.file("qm")).c_str(), 1);
    ASSERT_EQ(chdir(scratch.file("work").c_str()), 0);
    // Asked of the system rather than built from the scratch path: `getcwd` gives a path with
    // symbolic links resolved, and both sides of the later comparison need the same form.
    std::string start = cwd();
    auto r = run({"summer"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(cwd(), start);
    auto bytes = read_file(scratch.file("qm/VUDIDU.EXE"));
    auto expected = scheme_record(scheme_summer);
    // 150080 is where the sample host's Color1 record starts, the region a scheme keyword writes.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 150080));
    // The saved colours go beside the host, not into the directory the user started from.
    EXPECT_TRUE(file_exists(scratch.file("qm/DOVARIZ.CLR")));
    EXPECT_FALSE(file_exists(scratch.file("work/DOVARIZ.CLR")));
}

// A run that found the host where it started has no directory to go back to.
TEST_F(app_entry, HostHereLeavesTheDirectoryAsItIs) {
    make_host();
    service_faults faults(run_files()); // records the calls only
    EXPECT_EQ(run({"summer"}).status, 0);
    // Counting calls is stricter than comparing directories, since a change to the same directory
    // would leave no other trace.
    EXPECT_EQ(faults.count("chdir"), 0);
}

TEST_F(app_entry, RestoreIsSilentWhenItRestoresAndSaysWhyWhenNot) {
    auto missing = run({"restore"});
    EXPECT_EQ(missing.out, read_failure_line);
    EXPECT_NE(missing.err.find("no VUDIDU.EXE in the current directory"), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.status, 1);

    make_host();
    // Run for its side effect: this write creates the DOVARIZ.CLR that the restore below reads.
    ASSERT_EQ(run({"WINTER"}).status, 0);
    auto saved = read_file(scratch.file("DOVARIZ.CLR"));
    // A reinstall: a fresh host with its table elsewhere.
    sample_host moved;
    // Moves the table away from the sample's usual place, so a restore that reused the old
    // position would miss it.
    moved.offset = 120000;
    ASSERT_TRUE(write_sample_host(host_file(), moved));
    reset_run();
    catch_program_end();
    auto r = run({"Restore"});
    // The whole of stdout: unlike a scheme keyword, `restore` prints no "Writing changes" line
    // first.
    EXPECT_EQ(r.out, "VUDIDU.EXE: saved colours written (from DOVARIZ.CLR).\n");
    EXPECT_EQ(r.status, 0);
    auto bytes = read_file(host_file());
    // Skips the saved file's leading byte and compares the other 160 with the four region records,
    // which start one 40-byte record after the table's offset: 120000 + 40 = 120040.
    EXPECT_TRUE(std::equal(saved.begin() + 1, saved.end(), bytes.begin() + 120040));
}

TEST_F(app_entry, AMissingHostEndsItsLineAndStderrSaysWhereItLookedAndWhatToDo) {
    const std::string looked = "dovariz: no VUDIDU.EXE in the current directory (" +
                               scratch.native() +
                               ") or in a directory on PATH; run dovariz in QM's directory, or "
                               "put that directory on PATH.\n";
    for (const char* word : {"", "b&w", "LAPTOP", "color1", "COLOR2", "noback"}) {
        reset_run();
        catch_program_end();
        // The empty string in the list stands for no argument at all; passed on as a word it would
        // be an unknown keyword and end with status 2.
        auto r = *word ? run({word}) : run({});
        EXPECT_EQ(r.out, read_failure_line) << word;
        EXPECT_EQ(r.err, looked) << word;
        EXPECT_EQ(r.status, 1) << word;
    }
    // A scheme keyword's write says the same on standard error.
    for (const char* word : {"spring", "DEFAULT2"}) {
        reset_run();
        catch_program_end();
        auto r = run({word});
        // Searched for and not compared whole, because the progress line comes first in the same
        // output.
        EXPECT_NE(r.out.find("FATAL ERROR!  Can not find or open VUDIDU.EXE.\n"), std::string::npos)
            << word;
        EXPECT_EQ(r.err, looked) << word;
        EXPECT_EQ(r.status, 1) << word;
    }
    // A file that is there but holds no colour table is named as found.
    ASSERT_TRUE(write_file_bytes(host_file(), std::vector<uint8_t>(5000, 0x41)));
    reset_run();
    catch_program_end();
    auto r = run({});
    EXPECT_EQ(r.out, read_failure_line);
    // Stdout is the same as for a missing host, so stderr alone tells the user that the file was
    // found and which one it was.
    EXPECT_EQ(r.err, "dovariz: " + host_file() +
                         " was found, but it could not be read or holds no QM colour table.\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(app_entry, OldHostIsRefusedOnlyWithoutArgument) {
    sample_host old;
    old.version = 2;
    make_host(old);
    auto r = run({});
    EXPECT_EQ(r.out, "Version Error!  DOVARIZ will work only with QM, version 3.0 and later\n");
    EXPECT_EQ(r.err, "dovariz: " + host_file() +
                         " is dated 1989-01-01, so it is a QM older than version 3.0; run "
                         "dovariz in the directory of QM 3.0 or later.\n");
    EXPECT_EQ(r.status, 1);
    // A region keyword does not look at the version: it reads the host and
    // goes on to open the editor (refused here: the tests have no terminal).
    reset_run();
    catch_program_end();
    auto keyword = run({"laptop"});
    EXPECT_EQ(keyword.out, "");
    // Shows that the keyword got past the version check: region 3 is Laptop, chosen although the
    // host is the one just refused.
    EXPECT_EQ(edited_region(), 3);
    EXPECT_STREQ(sess().display_name.c_str(), "Laptop?");
}

TEST_F(app_entry, RegionKeywordsChooseTheRegionAndItsName) {
    make_host();
    struct expectation {
        const char* word;
        int flag;
        const char* name;
        // The expected `backup` setting as a number: 1 for the region keywords, 0 for `noback`,
        // which otherwise edits Color1 as region 2.
        int mode;
    };
    const expectation cases[] = {{"b&w", 1, " B&W ? ", 1},     {"Laptop", 3, "Laptop?", 1},
                                 {"color1", 2, "Color1?", 1},  {"COLOR2", 4, "Color2?", 1},
                                 {"colour1", 2, "Color1?", 1}, {"Colour2", 4, "Color2?", 1},
                                 {"NoBack", 2, "Color1?", 0}};
    for (const auto& c : cases) {
        reset_run();
        catch_program_end();
        // The result is left unread, since the editor cannot open here; what counts is the state
        // the keyword set before that.
        run({c.word});
        EXPECT_EQ(edited_region(), c.flag) << c.word;
        EXPECT_STREQ(sess().display_name.c_str(), c.name) << c.word;
        EXPECT_EQ(static_cast<int>(sess().backup), c.mode) << c.word;
    }
}

TEST_F(app_entry, Color2OnAVersionThreeHostEditsColor1) {
    sample_host v3;
    v3.version = 3;
    make_host(v3);
    run({"color2"});
    // The same word gives region 4 on the default sample host; with version 3 it falls back to
    // region 2, and the displayed name follows.
    EXPECT_EQ(edited_region(), 2);
    EXPECT_STREQ(sess().display_name.c_str(), "Color1?");
    EXPECT_EQ(sess().version, 3);
}

// OK in the editor, and the save question of a region switch, each tell
// their write once the editor has ended; leaving without a write says nothing.
TEST_F(app_entry, EveryWriteOfTheEditorIsToldAtTheEnd) {
    // The last three are scan codes of extended keys, which reach the editor as two values, a 0
    // and then the code; Ctrl-J and Esc come as single values. So 0, 73 is Page Up, which changes
    // a colour, 0, 38 is Alt-L, which switches to Laptop and brings up the save question, and 0,
    // 21 is Alt-Y, which answers yes.
    const int ctrl_j = 10, esc = 27, pg_up = 73, alt_l = 38, alt_y = 21;
    struct case_ {
        const char* what;
        std::vector<int> keys;
        // A scheme's name follows in brackets when the written colours are that scheme's: the
        // untouched sample gives "(Default #1)", while Color1 changed by Page Up is told without a
        // name.
        const char* out;
    } cases[] = {
        {"OK", {ctrl_j}, "VUDIDU.EXE: Color1 written (Default #1).\n"},
        {"Esc", {esc}, ""},
        {"save question, then Esc",
         {0, pg_up, 0, alt_l, 0, alt_y, esc},
         "VUDIDU.EXE: Color1 written.\n"},
        {"save question, then OK",
         {0, pg_up, 0, alt_l, 0, alt_y, ctrl_j},
         "VUDIDU.EXE: Color1 written.\nVUDIDU.EXE: Laptop written.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        make_host();
        script_keys(c.keys);
        testing::internal::CaptureStdout();
        int status = run_dovariz();
        // Ends the capture before the first EXPECT, so that a failure's own text goes to the test
        // log and not into `out`.
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        const std::string writing = "Writing changes to VUDIDU.EXE.  Please wait...\n";
        // `rfind` from position 0 can match only at the very start, so one leading progress line
        // is dropped and a second one anywhere would still fail the comparison.
        if (out.rfind(writing, 0) == 0) out.erase(0, writing.size());
        EXPECT_EQ(out, c.out);
    }
}

} // namespace
