// The verbs that write: import, and undo through the history that every
// write keeps; and the history itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/schemes.h"
#include "console/dos_keys.h"
#include "formats/history.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/program.h"

namespace {

using bytes_t = std::vector<uint8_t>;
using block_t = std::array<uint8_t, 160>;

// Runs the writing verbs inside the test process and compares the files they leave with the bytes
// that were there before. The write_verbs fixture builds a host in the scratch directory and
// remembers it in `original`; run() plays one start of the program with scripted keys, and block()
// and saved_history() read the results back from disk. The history file is the state that links
// one run to the next, so the order of runs within a test matters. A change to `host` reaches the
// disk only through make_host or write_sample_host.
struct captured {
    int status;
    std::string out, err;
};

class write_verbs : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        make_host(host);
    }
    std::string host_path() const { return scratch.file("VUDIDU.EXE"); }
    std::string history_path() const { return scratch.file("DOVARIZ.HIS"); }
    // Replaces the host and what `original` remembers, but leaves the history and the saved
    // colours alone. That is why calling it in the middle of a test acts as a reinstall.
    void make_host(const sample_host& h) {
        ASSERT_TRUE(write_sample_host(host_path(), h));
        original = read_file(host_path());
    }
    void write_text(const std::string& name, const std::string& text) {
        ASSERT_TRUE(write_file_bytes(scratch.file(name), bytes_t(text.begin(), text.end())));
    }
    // The host's colour block as it is on disk now.
    block_t block() const {
        const bytes_t bytes = read_file(host_path());
        block_t b{};
        // A three-region host fills 3 x 40 = 120 bytes and the last 40 stay 0, so blocks of both
        // kinds can be compared whole.
        std::copy_n(bytes.begin() + host.record_at(1), 40 * host_regions(), b.begin());
        return b;
    }
    int host_regions() const { return host.version == 3 ? 3 : 4; }
    // Runs the program afresh, as another run would (the faults of a
    // service_faults made after `fresh` stay in force).
    captured run(const std::vector<std::string>& args, const std::vector<int>& keys = {},
                 bool fresh = true) {
        // The reset must not come after a service_faults object is made, so a test with faults
        // does these two steps itself and passes false.
        if (fresh) {
            reset_run();
            catch_program_end();
        }
        script_keys(keys);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = run_dovariz(args);
        captured c{status, testing::internal::GetCapturedStdout(), ""};
        c.err = testing::internal::GetCapturedStderr();
        return c;
    }
    history saved_history() const {
        history h;
        const bytes_t bytes = read_file(history_path());
        // The assertion that ends a test cannot be used in a function that returns a value, so a
        // history that does not decode is reported here and the test goes on.
        EXPECT_TRUE(decode_history(bytes.data(), bytes.size(), h));
        return h;
    }

    // DOVARIZ.HIS decoded, changed, and written back whole (its check sum
    // made anew), as someone crafting one would.
    void rewrite_history(const std::function<void(history&)>& change) {
        history h = saved_history();
        change(h);
        ASSERT_TRUE(write_file_bytes(history_path(), encode_history(h)));
    }
    // The line of state `index` in a history listing, or "".
    static std::string listing_line(const std::string& listing, size_t index) {
        const std::string head = (index < 10    ? "  "
                                  : index < 100 ? " "
                                                : "") +
                                 std::to_string(index) + "  ";
        for (size_t at = 0; at < listing.size();) {
            const size_t end = std::min(listing.find('\n', at), listing.size());
            const std::string line = listing.substr(at, end - at);
            if (line.size() > head.size() && line.compare(1, head.size(), head) == 0) return line;
            at = end + 1;
        }
        return "";
    }
    // How many states a history listing marks as not written as this program writes them.
    static size_t marks_in(const std::string& listing) {
        size_t marks = 0;
        for (size_t at = listing.find("  ! "); at != std::string::npos;
             at = listing.find("  ! ", at + 1))
            ++marks;
        return marks;
    }

    sample_host host;
    bytes_t original;
};

const char* const marked_note =
    "\n! A state not as DOVARIZ writes it: undo neither goes back to it nor from it.\n";

// Every built-in scheme in every region, and random records: exported, the
// host changed, imported, and the host is byte for byte what it was.
TEST_F(write_verbs, ExportThenImportGivesTheHostBackByteForByte) {
    // The fixed seed makes the random rounds the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < scheme_count + 3; ++round) {
        SCOPED_TRACE(round);
        // Without this, the history of the last round would meet a host it did not write, and the
        // round would not start clean.
        std::remove(history_path().c_str());
        for (int r = 0; r < 4; ++r) {
            if (round < scheme_count) {
                host.regions[r] = scheme_record(round);
                continue;
            }
            for (int i = 0; i < 40; ++i)
                host.regions[r][i] = is_unused_byte(i) ? 0 : static_cast<uint8_t>(random());
            // Byte 9 is dialog.inverse, where import refuses black on black; setting the low bit
            // turns 00 into 01.
            host.regions[r][9] |= 1; // never the colours that hide the table
        }
        make_host(host);
        const timespec stamp = mtime_of(host_path());
        ASSERT_EQ(run({"export", "all.ini"}).status, 0);
        // The write in between has to change something. In the Winter round the host already holds
        // Winter in every region, so Spring is written instead.
        ASSERT_EQ(run({round == scheme_winter ? "spring" : "winter"}).status, 0);
        ASSERT_NE(read_file(host_path()), original);
        captured imported = run({"import", "all.ini"});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(read_file(host_path()), original);
        // Neither the keyword's write nor the import may leave a new date on the host.
        EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
    }
}

TEST_F(write_verbs, AHandWrittenFileGivesTheExpectedBytes) {
    write_text("harbour.ini", "; Harbour, by hand\r\n"
                              "[scheme]\r\n"
                              "name = Harbour\r\n"
                              "description = blue water\r\n"
                              "base = Spring\r\n"
                              "[COLOR1]\r\n"
                              "panels.normal = Yellow on Blue   # readable\r\n"
                              "menubar.inverse = 4F\r\n"
                              "[laptop]\r\n"
                              "dialog.inverse = light grey on black\r\n");
    // The file mixes line ends, letter case, both comment signs, and colours given as names and as
    // hex, so one import covers the forms a person may type.
    const block_t before = block();
    captured run_ = run({"import", "harbour.ini"});
    EXPECT_EQ(run_.status, 0) << run_.err;
    EXPECT_EQ(run_.out, "VUDIDU.EXE: Color1 and Laptop written (Harbour).\n");
    block_t expected = before;
    // The base fills every byte that a section does not name, so both regions start as Spring
    // before the three named bytes are set.
    auto spring = scheme_record(scheme_spring);
    std::copy(spring.begin(), spring.end(), expected.begin() + 40);
    std::copy(spring.begin(), spring.end(), expected.begin() + 80);
    // Yellow is E and blue is 1, with the background in the high digit: 1E. The offsets are the
    // start of the region's record plus the byte of the key.
    expected[40 + 0] = 0x1E;
    expected[40 + 29] = 0x4F;
    expected[80 + 9] = 0x07;
    // Comparing the whole block also shows that B&W and Color2, which the file does not mention,
    // kept their bytes.
    EXPECT_EQ(block(), expected);
    EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
    EXPECT_EQ(read_file(scratch.file("DOVARIZ.CLR")).size(), 161u);
}

// The example the package ships reads as it says.
TEST_F(write_verbs, TheShippedExampleSchemeFileImports) {
    captured r = run({"import", std::string(DOVARIZ_SOURCE_DIR) + "/doc/examples/harbour.ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "VUDIDU.EXE: Color1 and Laptop written (Harbour).\n");
    EXPECT_EQ(block()[40], 0x1E) << "yellow on blue";
}

TEST_F(write_verbs, ABadFileWritesNothingAndSaysWhereItIsWrong) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Color1]\n[Color9]\n", "bad.ini:2: unknown section [Color9]"},
        {"[Color1]\npanels.norm = 1E\n", "bad.ini:2: unknown key 'panels.norm'"},
        {"[Color1]\n\n\npanels.normal = pink on blue\n", "bad.ini:4: unknown colour name 'pink'"},
        {"[B&W]\nhelp.normal = 1F0\n", "bad.ini:2: byte 1F0 is out of range (00 to FF)"},
        {"[Color1]\nhelp.normal = 1F\nhelp.normal = 1E\n",
         "bad.ini:3: duplicate key 'help.normal' (first on line 2)"},
        {"[Color1]\nhelp.normal: 1F\n", "bad.ini:2: not a 'key = value' line"},
        {"[Color2]\ndialog.inverse = 00\n[Laptop]\ndialog.inverse = black on black\n",
         "bad.ini:4: black on black for dialog.inverse in [Laptop] would lock DOVARIZ out"},
        {"[scheme]\nname = nothing\n", "bad.ini: no region to import"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_text("bad.ini", c.text);
        captured r = run({"import", "bad.ini"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
        EXPECT_EQ(read_file(host_path()), original);
        // A refused file must be noticed before the first step of a write, so not even a history
        // or a backup may exist.
        for (const char* own : {"DOVARIZ.HIS", "DOVARIZ.CLR", "VUDIDU.BAK"})
            EXPECT_FALSE(file_exists(scratch.file(own))) << own;
    }
    // Over 1 MiB: no line to name.
    write_text("big.ini", "[Color1]\n" + std::string(1024 * 1024, ';'));
    // The section line adds nine bytes to the 1,048,576 semicolons, so the file is just over the
    // limit.
    captured big = run({"import", "big.ini"});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err, "big.ini: too large.  Nothing was written.\n");
    captured missing = run({"import", "none.ini"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("none.ini: ", 0), 0u);
    EXPECT_EQ(read_file(host_path()), original);
}

TEST_F(write_verbs, AColor2SectionOnAThreeRegionHostIsSkippedWithOneLine) {
    host.version = 3;
    make_host(host);
    write_text("four.ini", "[Color2]\npanels.normal = 1E\n[B&W]\npanels.normal = 70\n");
    captured r = run({"import", "four.ini"});
    // One region could still be written, so the run counts as a success and the skipped section is
    // only mentioned on standard error.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "four.ini:1: [Color2] skipped: this VUDIDU.EXE (QM 3.x) has no Color2 "
                     "region.\n");
    EXPECT_EQ(r.out, "VUDIDU.EXE: B&W written.\n");
    const bytes_t now = read_file(host_path());
    EXPECT_EQ(now[host.record_at(1)], 0x70);
    // The bytes where a fourth record would lie are not the host's colours: untouched.
    EXPECT_TRUE(std::equal(now.begin() + host.record_at(4), now.begin() + host.record_at(4) + 40,
                           original.begin() + host.record_at(4)));
    write_text("only.ini", "[Color2]\npanels.normal = 1E\n");
    // With its one section skipped there is no region left to write, and that is a failure.
    EXPECT_EQ(run({"import", "only.ini"}).status, 1);
}

// The line after an import names what changed: an exported file edited in
// one region writes that region alone, and a scheme's name that the colours
// no longer are gives way to the file's.
TEST_F(write_verbs, TheImportLineNamesOnlyTheRegionsThatChanged) {
    host.regions[1] = scheme_record(scheme_default1);
    make_host(host);
    ASSERT_EQ(run({"export", "mine.ini"}).status, 0);
    const bytes_t exported = read_file(scratch.file("mine.ini"));
    std::string text(exported.begin(), exported.end());
    ASSERT_NE(text.find("name = Default #1\n"), std::string::npos);
    // Color1's first two fields changed by hand.
    const size_t color1 = text.find("[Color1]\n");
    ASSERT_NE(color1, std::string::npos);
    for (const char* key : {"panels.normal    = ", "panels.inverse   = "}) {
        const size_t at = text.find(key, color1) + std::strlen(key);
        text.replace(at, 2, "4E");
    }
    write_text("mine.ini", text);
    captured edited = run({"import", "mine.ini"});
    EXPECT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(edited.out, "VUDIDU.EXE: Color1 written (from mine.ini).\n");
    EXPECT_EQ(block()[40], 0x4E);
    EXPECT_EQ(block()[41], 0x4E);
    EXPECT_EQ(saved_history().states.back().regions, 0b0010);

    // A file whose name is a scheme that the region written is keeps it, and a
    // region the file sets to what the host holds already is not named.
    host.regions[2] = scheme_record(scheme_spring);
    make_host(host);
    write_text("two.ini", "[scheme]\nname = Spring\nbase = spring\n[Color1]\n[Laptop]\n");
    captured spring = run({"import", "two.ini"});
    EXPECT_EQ(spring.status, 0) << spring.err;
    EXPECT_EQ(spring.out, "VUDIDU.EXE: Color1 written (Spring).\n");
}

// An import or a restore that would leave the host as it is writes nothing at
// all: no backup, no saved colours, no history; it says so and succeeds.
TEST_F(write_verbs, AnImportOrRestoreThatChangesNothingWritesNothingAndSaysSo) {
    ASSERT_EQ(run({"export", "same.ini"}).status, 0);
    const timespec stamp = mtime_of(host_path());
    captured same = run({"import", "same.ini"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "VUDIDU.EXE already holds the colours of same.ini; nothing was written.\n");
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(read_file(host_path()), original);
    EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
    for (const char* own : {"DOVARIZ.HIS", "DOVARIZ.CLR", "VUDIDU.BAK", "DOVARIZ.JNL"})
        EXPECT_FALSE(file_exists(scratch.file(own))) << own;

    // A restore of what the host holds: after a write, the saved colours are
    // the host's own.
    ASSERT_EQ(run({"summer"}).status, 0);
    const bytes_t after_write = read_file(host_path());
    const bytes_t history_before = read_file(history_path());
    const bytes_t saved_before = read_file(scratch.file("DOVARIZ.CLR"));
    captured restore = run({"restore"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(restore.out,
              "VUDIDU.EXE already holds the saved colours of DOVARIZ.CLR; nothing was written.\n");
    EXPECT_EQ(restore.err, "");
    EXPECT_EQ(read_file(host_path()), after_write);
    EXPECT_EQ(read_file(history_path()), history_before) << "no history entry";
    EXPECT_EQ(read_file(scratch.file("DOVARIZ.CLR")), saved_before);
    EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
    // QM reinstalled with its own colours: the restore writes, and says so.
    make_host(host);
    EXPECT_EQ(run({"restore"}).out, "VUDIDU.EXE: saved colours written (from DOVARIZ.CLR).\n");
}

// Writes of every kind, then undo back to the first state and one step past it.
TEST_F(write_verbs, UndoStepsBackThroughWritesOfEveryKind) {
    using namespace dos_key;
    write_text("one.ini", "[B&W]\npanels.normal = 1E\n[Laptop]\nhelp.normal = 2F\n");
    // The expected history is built up alongside the real one: states[i] is the block after i
    // changes, with the untouched host at 0.
    std::vector<block_t> states{block()};
    auto step = [&](const std::vector<std::string>& args, const std::vector<int>& keys = {}) {
        captured r = run(args, keys);
        ASSERT_EQ(r.status, 0) << r.err;
        // Each step must change the colours; two equal neighbours would let an undo that did
        // nothing pass unnoticed below.
        ASSERT_NE(block(), states.back());
        states.push_back(block());
    };
    step({}, {0, page_up, ctrl_enter});              // editor OK
    step({}, {0, page_up, 0, alt_l, 0, alt_y, esc}); // save question Yes
    step({"fall"});                                  // keyword
    // QM reinstalled: its own colours come back, and the restore puts the
    // saved ones in again.
    make_host(host);
    // No run of the program made this change, so it is noted by hand. The program finds it at the
    // next write, the restore, and records it first, as a state of kind outside.
    states.push_back(block());
    step({"restore"});
    step({"import", "one.ini"}); // import
    const history h = saved_history();
    ASSERT_EQ(h.states.size(), states.size());
    const write_kind kinds[] = {write_kind::first,   write_kind::editor,  write_kind::editor,
                                write_kind::keyword, write_kind::outside, write_kind::restore,
                                write_kind::import};
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(h.states[i].kind, kinds[i]) << i;
        EXPECT_EQ(h.states[i].block, states[i]) << i;
    }
    // Region n is bit n - 1: B&W is region 1 and gives 0001, Laptop is region 3 and gives 0100.
    EXPECT_EQ(h.states[6].regions, 0b0101); // B&W and Laptop

    // With seven states the test in the loop gives 5 on the first pass and 0 on the last, which is
    // six undos, each landing on the state with that index.
    for (size_t back = states.size() - 1; back-- > 0;) {
        SCOPED_TRACE(back);
        captured r = run({"undo"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(block(), states[back]);
        // Undo only moves the current position back; the later states remain in the file until a
        // new write drops them.
        EXPECT_EQ(saved_history().current, back);
        EXPECT_EQ(saved_history().states.size(), states.size()); // undo adds nothing
    }
    // The block alone would not show a stray change elsewhere, so the whole file is compared once
    // the first state is back.
    EXPECT_EQ(read_file(host_path()), original);
    captured past = run({"undo"});
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(past.err,
              "Nothing left to undo: VUDIDU.EXE holds the first colours of its history.\n");
    EXPECT_EQ(read_file(host_path()), original);
}

TEST_F(write_verbs, ANewWriteAfterAnUndoDropsTheUndoneSteps) {
    ASSERT_EQ(run({"spring"}).status, 0);
    const block_t spring = block();
    ASSERT_EQ(run({"summer"}).status, 0);
    ASSERT_EQ(run({"undo"}).status, 0);
    EXPECT_EQ(block(), spring);
    ASSERT_EQ(run({"winter"}).status, 0);
    const history h = saved_history();
    ASSERT_EQ(h.states.size(), 3u); // first, spring, winter: summer is gone
    // The undo moved the position from 2 to 1; Winter then cut off what lay after 1 and took index
    // 2 itself.
    EXPECT_EQ(h.current, 2u);
    ASSERT_EQ(run({"undo"}).status, 0);
    EXPECT_EQ(block(), spring);
    ASSERT_EQ(run({"undo"}).status, 0);
    EXPECT_EQ(read_file(host_path()), original);

    captured listing = run({"history"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_NE(listing.out.find("keyword  Color1 (Winter)\n"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("keyword  Color1 (Spring)\n"), std::string::npos);
    EXPECT_EQ(listing.out.find("Summer"), std::string::npos);
    // Winter was written after Spring, so a smaller offset in the text means that newer entries
    // are listed first.
    EXPECT_LT(listing.out.find("Winter"), listing.out.find("Spring")); // newest first
    // After the undos the host holds the first state: marked, with the undo's time.
    EXPECT_NE(listing.out.find("\n*  0  "), std::string::npos);
    EXPECT_NE(listing.out.find("first    as DOVARIZ found them: Color1 (Default #1), Color2 "
                               "(Default #2); written again by undo "),
              std::string::npos);
}

TEST_F(write_verbs, TheFirstStateAndTheFiftyMostRecentAreKept) {
    const block_t first = block();
    // The schemes alternate so that each write differs from the one before it.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(run({i % 2 ? "summer" : "spring"}).status, 0);
    const history h = saved_history();
    // Sixty writes on top of the first state make 61. The ten oldest after the first are dropped,
    // leaving the first and the last fifty.
    ASSERT_EQ(h.states.size(), 51u);
    EXPECT_EQ(h.states[0].block, first);
    EXPECT_EQ(h.states[0].kind, write_kind::first);
    EXPECT_EQ(h.current, 50u);
    EXPECT_LE(read_file(history_path()).size(), largest_history_file());
    // Fifty undos lead from index 50 to 0. The last one jumps from the oldest kept write straight
    // to the first state, across the dropped ones.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(run({"undo"}).status, 0);
    EXPECT_EQ(read_file(host_path()), original);
}

TEST_F(write_verbs, AHistoryThatIsDamagedOrAnotherHostsIsNeverApplied) {
    ASSERT_EQ(run({"spring"}).status, 0);
    const bytes_t after_spring = read_file(host_path());
    const bytes_t good = read_file(history_path());

    struct {
        const char* what;
        std::function<void()> spoil;
        const char* why;
    } cases[] = {
        {"a byte changed",
         [&] {
             bytes_t bad = good;
             bad[100] ^= 1;
             ASSERT_TRUE(write_file_bytes(history_path(), bad));
         },
         "DOVARIZ.HIS is damaged."},
        {"cut short",
         [&] {
             ASSERT_TRUE(write_file_bytes(history_path(), bytes_t(good.begin(), good.end() - 9)));
         },
         "DOVARIZ.HIS is damaged."},
        {"a link",
         [&] {
             ASSERT_TRUE(write_file_bytes(scratch.file("elsewhere"), good));
             std::remove(history_path().c_str());
             ASSERT_EQ(symlink("elsewhere", history_path().c_str()), 0);
         },
         "DOVARIZ.HIS is a link or not a plain file, which DOVARIZ never reads."},
        {"another host's",
         [&] {
             // The same colours in a host whose table lies elsewhere.
             sample_host moved = host;
             moved.offset = 120000;
             moved.regions[1] = scheme_record(scheme_spring);
             ASSERT_TRUE(write_sample_host(host_path(), moved));
             ASSERT_TRUE(write_file_bytes(history_path(), good));
         },
         "DOVARIZ.HIS belongs to another VUDIDU.EXE (its colour table differs)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(scratch.file("DOVARIZ.HI1"));
        ASSERT_TRUE(write_file_bytes(host_path(), after_spring));
        std::remove(history_path().c_str());
        c.spoil();
        const bytes_t host_before = read_file(host_path());
        const bytes_t history_before = read_file(history_path());
        captured undo = run({"undo"});
        EXPECT_EQ(undo.status, 1);
        EXPECT_EQ(undo.err, std::string(c.why) + "  Nothing was written.\n");
        EXPECT_EQ(read_file(host_path()), host_before);
        EXPECT_EQ(read_file(history_path()), history_before);
        captured listing = run({"history"});
        EXPECT_EQ(listing.status, 1);
        EXPECT_EQ(listing.err, std::string(c.why) + "\n");

        // A write keeps it aside, whole, and begins a history of its own.
        captured write = run({"winter"});
        EXPECT_EQ(write.status, 0);
        EXPECT_EQ(write.err, std::string(c.why) + "  It was kept as DOVARIZ.HI1; a new history "
                                                  "begins with this write.\n");
        EXPECT_EQ(read_file(scratch.file("DOVARIZ.HI1")), history_before);
        EXPECT_EQ(saved_history().states.size(), 2u);
        EXPECT_EQ(read_file(scratch.file("elsewhere")).empty()
                      ? good
                      : read_file(scratch.file("elsewhere")),
                  good);
    }
}

TEST_F(write_verbs, AWriteWhoseColoursBeforeCannotBeKeptIsNotMade) {
    reset_run();
    catch_program_end();
    service_faults faults(run_files());
    // The backup's rename is the first, the journal's the second, the history's the third.
    faults.at("rename").call(3).fail();
    captured r = run({"spring"}, {}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("DOVARIZ.HIS could not be written.  Nothing was written.\n", 0), 0u)
        << r.err;
    EXPECT_EQ(read_file(host_path()), original);
    EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
    EXPECT_FALSE(file_exists(history_path()));
    EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.HI~")));
}

// A history whose check sum is right may still hold a state that no write of
// this program makes. Undo refuses it with a line that names it and why, and
// leaves the host and the history as they are; history lists each state's
// regions by its colours, not by the region bits stored with it, and marks it.
TEST_F(write_verbs, ACraftedStateIsRefusedByUndoAndMarkedInTheHistory) {
    // Laptop and Color2 changed (a QM 3.x host skips Color2 with a line).
    const char* import = "[Laptop]\nhelp.normal = 2F\n[Color2]\npanels.normal = 1E\n";
    const struct {
        const char* what;
        int version;
        std::function<void(history&)> craft;
        size_t state;        // the state at fault
        const char* changed; // what the listing says that state changed
        const char* why;
    } cases[] = {
        {"Color2's unused bytes set in the state undo goes back to", 4,
         [](history& h) {
             for (int b : {6, 7, 30, 31})
                 h.states[0].block[120 + b] = 0x55;
         },
         0, "as DOVARIZ found them", "byte 6 of Color2 is not 0"},
        {"only byte 31 set", 4, [](history& h) { h.states[0].block[80 + 31] = 0x01; }, 0,
         "as DOVARIZ found them", "byte 31 of Laptop is not 0"},
        {"black on black for the dialog boxes' inverse colours", 4,
         [](history& h) { h.states[0].block[80 + 9] = 0x00; }, 0, "as DOVARIZ found them",
         "black on black for Dialog Boxes, Inverse in Laptop would lock DOVARIZ out"},
        {"marked with a region whose colours did not change", 4,
         [](history& h) { h.states[1].regions |= 0b0001; }, 1, "import   Laptop, Color2",
         "it is marked as changing B&W, Laptop and Color2, but its colours changed Laptop and "
         "Color2"},
        {"not marked with a region whose colours changed", 4,
         [](history& h) { h.states[1].regions = 0b0100; }, 1, "import   Laptop, Color2",
         "it is marked as changing Laptop, but its colours changed Laptop and Color2"},
        {"marked with bits that name no region", 4, [](history& h) { h.states[1].regions |= 0x80; },
         1, "import   Laptop, Color2",
         "it is marked as changing region bits 8C, but its colours changed Laptop and Color2"},
        {"a state whose colours are those of the state before", 4,
         [](history& h) { h.states[1].block = h.states[0].block; }, 1, "import   no region changed",
         "it is marked as changing Laptop and Color2, but its colours changed no region"},
        {"the first state marked as a change", 4, [](history& h) { h.states[0].regions = 0b0010; },
         0, "as DOVARIZ found them",
         "it is marked as changing Color1, but its colours changed no region"},
        {"a fourth record on a three-region host", 3,
         [](history& h) { h.states[0].block[120 + 3] = 0x1E; }, 0, "as DOVARIZ found them",
         "it holds Color2 colours, and VUDIDU.EXE has no Color2 region"},
        {"a fourth record on a three-region host in the state undo leaves", 3,
         [](history& h) { h.states[1].block[159] = 0x01; }, 1, "import   Laptop",
         "it holds Color2 colours, and VUDIDU.EXE has no Color2 region"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* own : {"DOVARIZ.HIS", "DOVARIZ.CLR", "DOVARIZ.HI1"})
            std::remove(scratch.file(own).c_str());
        host.version = c.version;
        make_host(host);
        write_text("two.ini", import);
        ASSERT_EQ(run({"import", "two.ini"}).status, 0);
        rewrite_history(c.craft);
        const bytes_t host_before = read_file(host_path());
        const bytes_t history_before = read_file(history_path());

        captured undo = run({"undo"});
        EXPECT_EQ(undo.status, 1);
        EXPECT_EQ(undo.out, "");
        EXPECT_EQ(undo.err, "Undo refused: state " + std::to_string(c.state) +
                                " of DOVARIZ.HIS is not as DOVARIZ writes it (" + c.why +
                                ").  Nothing was written.\n");
        EXPECT_EQ(read_file(host_path()), host_before);
        EXPECT_EQ(read_file(history_path()), history_before);
        EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
        EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.JNL")));

        captured listing = run({"history"});
        EXPECT_EQ(listing.status, 0) << listing.err;
        const std::string line = listing_line(listing.out, c.state);
        EXPECT_NE(line.find(c.changed), std::string::npos) << listing.out;
        EXPECT_TRUE(line.ends_with(std::string("  ! ") + c.why)) << listing.out;
        EXPECT_EQ(marks_in(listing.out), 1u) << listing.out;
        EXPECT_NE(listing.out.find(marked_note), std::string::npos) << listing.out;
    }
}

// A bad state is refused where undo reaches it, not before: the history
// stays in use, and a write goes on keeping it.
TEST_F(write_verbs, ABadStateStopsUndoOnlyWhereItIs) {
    ASSERT_EQ(run({"spring"}).status, 0);
    const block_t spring = block();
    ASSERT_EQ(run({"summer"}).status, 0);
    ASSERT_EQ(run({"fall"}).status, 0);
    rewrite_history([](history& h) { h.states[0].block[40 + 7] = 0x55; });
    captured before = run({"history"});
    EXPECT_EQ(marks_in(before.out), 1u) << before.out;
    EXPECT_TRUE(listing_line(before.out, 0).ends_with("  ! byte 7 of Color1 is not 0"))
        << before.out;

    EXPECT_EQ(run({"undo"}).status, 0);
    captured back = run({"undo"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(block(), spring);
    captured refused = run({"undo"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Undo refused: state 0 of DOVARIZ.HIS is not as DOVARIZ writes it "
                           "(byte 7 of Color1 is not 0).  Nothing was written.\n");
    EXPECT_EQ(block(), spring);

    captured write = run({"winter"});
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(write.err, "");
    EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.HI1")));
    const history h = saved_history();
    EXPECT_EQ(h.states.size(), 3u); // first, spring, winter
    EXPECT_EQ(h.states[0].block[40 + 7], 0x55);
}

// A host that came with something in the bytes no colour uses keeps it:
// undo writes only the records that differ, and those it checks.
TEST_F(write_verbs, UnusedBytesInARecordUndoLeavesAloneStopNothing) {
    host.regions[0][7] = 0x55;  // B&W: the table's search does not look at byte 7
    host.regions[3][30] = 0x55; // nor at Color2
    make_host(host);
    write_text("one.ini", "[Laptop]\nhelp.normal = 2F\n");
    ASSERT_EQ(run({"import", "one.ini"}).status, 0);
    captured listing = run({"history"});
    EXPECT_EQ(marks_in(listing.out), 0u) << listing.out;
    captured undo = run({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(read_file(host_path()), original);
}

// The refusal names a state as the history lists it, also when the colours
// changed since the last write make a state of their own, and the oldest
// after the first goes to make room for it.
TEST_F(write_verbs, TheRefusalNamesTheStateAsTheHistoryNumbersIt) {
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(run({i % 2 ? "summer" : "spring"}).status, 0);
    ASSERT_EQ(saved_history().states.size(), 1 + history_recent);
    rewrite_history([](history& h) { h.states.back().block[40 + 6] = 0x10; });
    // Another program changes Color1.
    host.regions[1] = scheme_record(scheme_winter);
    make_host(host);
    const bytes_t host_before = read_file(host_path());
    captured undo = run({"undo"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.err, "Undo refused: state 50 of DOVARIZ.HIS is not as DOVARIZ writes it "
                        "(byte 6 of Color1 is not 0).  Nothing was written.\n");
    EXPECT_EQ(read_file(host_path()), host_before);
}

} // namespace
