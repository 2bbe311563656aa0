// The verbs that only read the host: show and export.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_names.h"
#include "colour/field_keys.h"
#include "colour/scheme_file.h"
#include "colour/schemes.h"
#include "console/colour_output.h"
#include "sample/sample_host.h"
#include "support/program.h"

namespace {

// Standard output and standard error are kept apart, so a test can require that a refusal leaves
// the first empty and says its line on the second.
struct captured {
    int status;
    std::string out, err;
};

// Googletest holds one capture of a stream at a time, so this cannot be called while a capture is
// already open. The captures are taken back after the run, which also puts the real streams back
// for what the test prints next.
captured run_captured(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = run_dovariz(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// Every entry of a directory with its bytes (a directory's are none) and
// modification time.
std::string directory_state(const std::string& dir) {
    // Subdirectories are not entered: a change inside one shows here at most as its own new
    // modification time. A test that cares about a subdirectory's files has to ask for that
    // directory's state too.
    std::string state;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        auto bytes = entry.is_directory() ? std::vector<uint8_t>{} : read_file(entry.path());
        timespec t = mtime_of(entry.path());
        // The time catches a file rewritten with the very same bytes, which size and hash would
        // miss. The nanoseconds are not padded (5 s and 7 ns give "5.7"), so the text serves for
        // comparing two states and not for reading a time.
        state += entry.path().filename().string() + " " + std::to_string(bytes.size()) + " " +
                 std::to_string(std::hash<std::string>{}(std::string(bytes.begin(), bytes.end()))) +
                 " " + std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec) + "\n";
    }
    return state;
}

// The host lies in "qm", which is the whole PATH, while the tests start in the empty sibling
// "user". A run therefore has to find the host along PATH, and a relative file name in a test
// means a file in "user".
class read_verbs : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        std::filesystem::create_directory(scratch.file("qm"));
        std::filesystem::create_directory(scratch.file("user"));
        // Regions count from 0 here, so index 1 is the second one, Color1. It has to be filled
        // before the host is written; a test that changes `host` later must write the file again
        // for the change to count.
        host.regions[1] = scheme_record(scheme_summer);
        ASSERT_TRUE(write_sample_host(scratch.file("qm/VUDIDU.EXE"), host));
        setenv("PATH", scratch.file("qm").c_str(), 1);
        ASSERT_EQ(chdir(scratch.file("user").c_str()), 0);
    }
    sample_host host;
};

TEST_F(read_verbs, ExportWritesTheFileWhereTheUserIsAndNothingBesideTheHost) {
    const std::string before = directory_state(scratch.file("qm"));
    captured run = run_captured({"EXPORT", "mine.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "mine.ini: 4 regions exported.\n");
    EXPECT_EQ(directory_state(scratch.file("qm")), before);
    auto bytes = read_file(scratch.file("user/mine.ini"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("name = Summer\n"), std::string::npos);
    // The host as the user knows it, not as a DOS path.
    EXPECT_NE(text.find("description = The colours of " + scratch.file("qm/VUDIDU.EXE") + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n[Color2]\n"), std::string::npos);
    // The byte's high digit is the background and the low digit the foreground: 30 is 3 (cyan)
    // behind 0 (black).
    EXPECT_NE(text.find("dialog.inverse   = 30  ; black on cyan\n"), std::string::npos);

    scheme_file file;
    // A result that tests as true means the text did not parse.
    ASSERT_FALSE(parse_scheme_file(text, file));
    ASSERT_EQ(file.sections.size(), 4u);
    // The base record handed over is 40 zero bytes and not the host's own, so a match below has to
    // come from the exported text.
    const uint8_t nothing[40] = {};
    for (int region = 1; region <= 4; ++region) {
        auto record = section_record(file, file.sections[region - 1], nothing);
        EXPECT_EQ(record, host.regions[region - 1]) << region;
    }

    // To standard output, the same text.
    captured out = run_captured({"export", "-"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, text);
}

TEST_F(read_verbs, ExportOfAThreeRegionHostHasNoColor2) {
    // The version decides how many regions the host has; rewriting the file in place makes the
    // runs below see three, without Color2.
    host.version = 3;
    ASSERT_TRUE(write_sample_host(scratch.file("qm/VUDIDU.EXE"), host));
    EXPECT_EQ(run_captured({"export", "qm3.ini"}).out, "qm3.ini: 3 regions exported.\n");
    captured run = run_captured({"export", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("[Laptop]"), std::string::npos);
    EXPECT_EQ(run.out.find("[Color2]"), std::string::npos);
    captured show = run_captured({"show", "color2"});
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(show.err, "This VUDIDU.EXE (QM 3.x) has no Color2 region.\n");
}

TEST_F(read_verbs, ExportNeverWritesThroughALinkOrIntoAnythingButAFile) {
    // Three targets that must fail: a directory, a symbolic link whose target does not exist, and
    // a path through a directory that does not exist. Writing through the link would create
    // target.ini, which is looked for after the loop.
    std::filesystem::create_directory("dir.ini");
    ASSERT_EQ(symlink("target.ini", "link.ini"), 0);
    for (const char* name : {"dir.ini", "link.ini", "missing/x.ini"}) {
        captured run = run_captured({"export", name});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err.rfind(std::string(name) + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Nothing was exported."), std::string::npos) << run.err;
    }
    EXPECT_FALSE(file_exists("target.ini"));
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++entries;
    // The two are dir.ini and link.ini, made above.
    EXPECT_EQ(entries, 2);

    // An existing file is replaced whole and keeps its permissions.
    ASSERT_TRUE(write_file_bytes("old.ini", {'x'}));
    ASSERT_EQ(chmod("old.ini", 0640), 0);
    EXPECT_EQ(run_captured({"export", "old.ini"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat("old.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The old file held one byte, so a size over 1000 shows that the export really took its place.
    EXPECT_GT(st.st_size, 1000);
}

// What export never writes over, from wherever the user is and however the
// name is spelt: the host itself, by any name that reaches it; any name DOS
// would find as the host; the program's own files and their temporaries, in
// any directory. Each refusal names the file as given and writes nothing.
TEST_F(read_verbs, ExportNeverWritesOverTheHostOrTheProgramsOwnFiles) {
    std::filesystem::create_directory(scratch.file("user/x"));
    // The link's name has nothing in common with the host's, so comparing names or paths cannot
    // find this one out; only the identity of the file can.
    ASSERT_EQ(link(scratch.file("qm/VUDIDU.EXE").c_str(), scratch.file("user/h.ini").c_str()), 0);
    std::vector<std::string> own = {"VUDIDU.BAK",  "VUDIDU.BA~",  "DOVARIZ.CLR", "DOVARIZ.CL~",
                                    "DOVARIZ.HIS", "DOVARIZ.HI~", "DOVARIZ.JNL", "DOVARIZ.JN~"};
    // Adds DOVARIZ.HI1 to DOVARIZ.HI9, which makes 17 names with the eight above. HI0 and HI10 lie
    // just outside this range and are exported as ordinary files at the end of the test.
    for (char n = '1'; n <= '9'; ++n)
        own.push_back(std::string("DOVARIZ.HI") + n);
    // Beside the host each is there, as the program leaves it; elsewhere not.
    for (const std::string& name : own)
        ASSERT_TRUE(write_file_bytes(scratch.file("qm/" + name), {'o', 'w', 'n'}));

    // Which of the three refusals a target must get; the switch below turns it into the expected
    // message.
    enum class why { the_host, host_name, own_file };
    struct target {
        std::string from, file;
        why refused;
    };
    // `from` is the directory under the scratch directory where the run starts, and `file` is the
    // name exactly as given to export, which the message has to repeat.
    std::vector<target> targets = {
        {"qm", "VUDIDU.EXE", why::the_host},
        {"user", "../qm/VUDIDU.EXE", why::the_host}, // the host found along PATH
        {"user", scratch.file("qm/VUDIDU.EXE"), why::the_host},
        {"user", "h.ini", why::the_host}, // a hard link: the same file
        {"qm", "vudidu.exe", why::host_name},
        {"user", "VUDIDU.EXE", why::host_name},
        {"user", "x/VuDiDu.ExE", why::host_name},
    };
    // Each name is tried in two spellings from two places, so 17 names give 68 targets besides the
    // seven above. In "user/x" none of them exists, so the refusal has to rest on the name and not
    // on a file being found.
    for (const std::string& name : own) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& spelt : {name, lower}) {
            targets.push_back({"qm", spelt, why::own_file});
            targets.push_back({"user", "x/" + spelt, why::own_file});
        }
    }

    // "user/x" is listed by itself because directory_state does not go down into it from "user".
    const std::vector<std::string> dirs = {"qm", "user", "user/x"};
    auto state = [&] {
        std::string all;
        for (const std::string& dir : dirs)
            all += dir + ":\n" + directory_state(scratch.file(dir));
        return all;
    };
    // Taken once, after the last file is set up, and compared after each run, so a stray temporary
    // or a touched file shows at the target that caused it.
    const std::string before = state();
    for (const target& t : targets) {
        SCOPED_TRACE(t.from + ": export " + t.file);
        reset_run();
        catch_program_end();
        ASSERT_EQ(chdir(scratch.file(t.from).c_str()), 0);
        captured run = run_captured({"export", t.file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        const std::string end = "it is not written.  Nothing was exported.\n";
        switch (t.refused) {
        case why::the_host:
            EXPECT_EQ(run.err, t.file + ": the host itself; it is not overwritten.  Nothing was "
                                        "exported.\n");
            break;
        case why::host_name:
            EXPECT_EQ(run.err, t.file + ": DOS would find it as VUDIDU.EXE, the host; " + end);
            break;
        // The words inside the brackets are left open here: only the start of the message, with
        // the file's name, and its end are checked.
        case why::own_file:
            EXPECT_EQ(run.err.rfind(t.file + ": a file of DOVARIZ's own (", 0), 0u) << run.err;
            EXPECT_TRUE(run.err.ends_with("); " + end)) << run.err;
            break;
        }
        EXPECT_EQ(state(), before);
    }

    // The host spelt otherwise: the name DOS would find first is still refused.
    ASSERT_EQ(rename(scratch.file("qm/VUDIDU.EXE").c_str(), scratch.file("qm/vudidu.exe").c_str()),
              0);
    // The state has to be taken again, since the file names are part of it and the host's has just
    // changed.
    const std::string renamed = state();
    for (const char* file : {"VUDIDU.EXE", "vudidu.exe"}) {
        SCOPED_TRACE(file);
        reset_run();
        catch_program_end();
        ASSERT_EQ(chdir(scratch.file("qm").c_str()), 0);
        captured run = run_captured({"export", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind(std::string(file) + ": ", 0), 0u) << run.err;
        EXPECT_EQ(state(), renamed);
    }

    // Names that only look like them are scheme files as any other.
    ASSERT_EQ(chdir(scratch.file("user").c_str()), 0);
    // Near misses: an extra extension, a digit outside 1 to 9, two digits, no digit, and a
    // temporary's ending that is not on the list. Status 0 also shows that the host is still found
    // along PATH under its lower-case name.
    for (const char* file : {"VUDIDU.EXE.ini", "DOVARIZ.HIS.ini", "dovariz.hi0", "DOVARIZ.HI10",
                             "x/DOVARIZ.HI", "x/VUDIDU.EX~"}) {
        SCOPED_TRACE(file);
        reset_run();
        catch_program_end();
        captured run = run_captured({"export", file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_GT(read_file(file).size(), 1000u);
    }
}

// Root replacing another user's scheme file leaves it that user's, with its
// permissions, as it was.
TEST_F(read_verbs, ExportOverAnotherUsersFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
    // chown takes the bare number, so no account with this id has to exist.
    const uid_t stranger = 65534;
    ASSERT_TRUE(write_file_bytes("theirs.ini", {'x'}));
    ASSERT_EQ(chown("theirs.ini", stranger, stranger), 0);
    ASSERT_EQ(chmod("theirs.ini", 0640), 0);
    captured run = run_captured({"export", "theirs.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st;
    ASSERT_EQ(stat("theirs.ini", &st), 0);
    EXPECT_EQ(st.st_uid, stranger);
    EXPECT_EQ(st.st_gid, stranger);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_GT(st.st_size, 1000);
    int entries = 0; // and no temporary is left beside it
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++entries;
    // "user" starts empty, so the one entry is theirs.ini.
    EXPECT_EQ(entries, 1);
}

TEST_F(read_verbs, WithoutAHostNothingIsShownOrExported) {
    // With an empty PATH and no host in the current directory there is nowhere to find one. in.ini
    // does exist, so import cannot be failing for want of its file.
    setenv("PATH", "", 1);
    ASSERT_TRUE(write_file_bytes("in.ini", {'[', 'B', '&', 'W', ']', '\n'}));
    // The first element spells out its type so that the bare lists after it are taken as vectors
    // of strings too.
    for (auto args : {std::vector<std::string>{"show"},
                      {"export", "x.ini"},
                      {"import", "in.ini"},
                      {"history"},
                      {"undo"}}) {
        SCOPED_TRACE(args[0]);
        captured run = run_captured(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("Fatal Error!  Can not find or open VUDIDU.EXE.\n", 0) == 0 ||
                      run.err.rfind("FATAL ERROR!  Can not find or open VUDIDU.EXE.\n", 0) == 0,
                  true)
            << run.err;
    }
    EXPECT_FALSE(file_exists("x.ini"));
}

TEST_F(read_verbs, ShowListsTheRegionAskedForInPlainTextWhenNotATerminal) {
    captured color1 = run_captured({"show"});
    EXPECT_EQ(color1.status, 0);
    EXPECT_EQ(color1.out.rfind("Color1 colours of VUDIDU.EXE\n", 0), 0u);
    // The captured output goes to a file and not to a terminal, so no escape sequence may appear.
    // In the row below, 5F is 5 (magenta) behind F (white).
    EXPECT_EQ(color1.out.find('\x1b'), std::string::npos);
    EXPECT_NE(color1.out.find("white on magenta                    5F   Sample   6.4:1\n"),
              std::string::npos)
        << color1.out; // Summer's panels
    // The British spelling names the same region, in any case.
    EXPECT_EQ(run_captured({"show", "Colour1"}).out, color1.out);
    EXPECT_EQ(run_captured({"show", "COLOUR2"}).out.rfind("Color2 colours of VUDIDU.EXE\n", 0), 0u);
    captured bandw = run_captured({"show", "b&w"});
    EXPECT_EQ(bandw.out.rfind("B&W colours of VUDIDU.EXE\n", 0), 0u);
    EXPECT_NE(bandw.out.find("lightgray on black"), std::string::npos);
}

// Every row's byte stands under "Hex", whatever the names of its colours:
// the longest ("lightmagenta on lightgray, blinking") too.
TEST_F(read_verbs, ShowKeepsTheHexInItsColumnForTheLongestNames) {
    // 0xFD is the blink bit 80, background 7 (lightgray) and foreground D (lightmagenta); 0x10 is
    // background 1 (blue) and foreground 0 (black). Odd record bytes get the long name and even
    // ones the short, so both widths occur in one listing.
    const uint8_t longest = 0xFD, shortest = 0x10; // and "black on blue"
    for (const field_key& field : field_keys)
        host.regions[1][field.record_byte] = field.record_byte % 2 ? longest : shortest;
    // This has to follow the loop, which gives odd bytes such as 9 the blinking value.
    host.regions[1][9] = 0x3F; // Dialog Boxes, Inverse stays readable
    ASSERT_TRUE(write_sample_host(scratch.file("qm/VUDIDU.EXE"), host));
    captured run = run_captured({"show"});
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.out.substr(at, end - at));
    // Three lines come before the rows, the third being the column heads, so this keeps lines[2]
    // and lines[3 + i] below within the vector.
    ASSERT_GT(lines.size(), 3 + field_keys.size());
    const size_t hex = lines[2].find(" Hex ") + 1;
    // If the head is missing, find gives npos and adding 1 wraps it to 0, the value refused here.
    // That also keeps hex - 1 below from wrapping.
    ASSERT_NE(hex, std::string::npos + 1) << lines[2];
    for (size_t i = 0; i < field_keys.size(); ++i) {
        const std::string& row = lines[3 + i];
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", host.regions[1][field_keys[i].record_byte]);
        // Four characters are compared, starting one before the column: a space, the two digits
        // and a space, as in " FD ". A row shifted by even one place fails.
        EXPECT_EQ(row.substr(hex - 1, 4), std::string(" ") + byte + " ") << row;
        EXPECT_NE(row.find(attribute_words(host.regions[1][field_keys[i].record_byte])),
                  std::string::npos)
            << row;
    }
}

// A listing that cannot be written is a failure, said on standard error.
TEST_F(read_verbs, AFullDiskForTheListingIsAFailure) {
    // Exporting to mine.ini belongs here too: the file itself can be written, but the line
    // reporting it goes to standard output and cannot.
    for (auto args : {std::vector<std::string>{"show"},
                      {"history"},
                      {"export", "-"},
                      {"export", "mine.ini"},
                      {"?"},
                      {"--help"},
                      {"-h"},
                      {"--version"}}) {
        SCOPED_TRACE(args[0]);
        // Text still in the buffer from before would otherwise be flushed into /dev/full and lost.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        // Opening this device works but writing to it fails with ENOSPC. As stdout is buffered,
        // the program may meet the error only when it flushes.
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        dup2(full, STDOUT_FILENO);
        testing::internal::CaptureStderr();
        const int status = run_dovariz(args);
        const std::string err = testing::internal::GetCapturedStderr();
        // The failed write leaves the stream's error flag set, and it would outlast the descriptor
        // being put back. Without clearing it, a later run that checks the flag would fail on a
        // good output.
        std::clearerr(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        close(full);
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    }
}

// Standard output on a pseudo-terminal of a chosen type, for as long as it lives.
class output_on_terminal {
  public:
    explicit output_on_terminal(const char* term) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        // Flushed before the descriptor is exchanged, so that earlier text does not turn up in
        // what written() returns.
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(slave_, STDOUT_FILENO);
        setenv("TERM", term, 1);
        // The slave stays open while the object lives, so a blocking read on the master would wait
        // for ever once the text is used up. Now it fails at that point, which ends the loop in
        // written().
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~output_on_terminal() {
        // What is still buffered belongs to the pseudo-terminal, so it is flushed before standard
        // output is put back.
        fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    // Returns what has come since the last call. A terminal by default turns "\n" into "\r\n", so
    // search the result for pieces within a line.
    std::string written() {
        fflush(stdout);
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        return text;
    }

  private:
    int master_ = -1, slave_ = -1, saved_ = -1;
};

TEST_F(read_verbs, SwatchesInTheTerminalsColoursUnlessNoColorIsSet) {
    const char* old_term = getenv("TERM");
    // Copied, because the setenv for TERM in output_on_terminal may invalidate the pointer getenv
    // returned.
    const std::string saved_term = old_term ? old_term : "";
    const struct {
        const char* term;
        const char* no_colour; // nullptr: not set
        // The number of colours expected, 0 for plain text. The fourth case shows that an empty
        // NO_COLOR counts as not set.
        int colours;
    } cases[] = {{"xterm-256color", nullptr, 256},
                 {"xterm", nullptr, 16},
                 {"xterm-256color", "1", 0},
                 {"xterm-256color", "", 256},
                 {"dumb", nullptr, 0}};
    for (const auto& c : cases) {
        if (c.no_colour)
            setenv("NO_COLOR", c.no_colour, 1);
        else
            unsetenv("NO_COLOR");
        // Made anew for each case and gone at the end of it. It must exist before output_colours()
        // is asked, since it sets both TERM and the descriptor the answer is about.
        output_on_terminal terminal(c.term);
        EXPECT_EQ(con::output_colours(), c.colours) << c.term;
        // Run directly and not through run_captured, whose capture would put a file in the
        // terminal's place.
        EXPECT_EQ(run_dovariz({"show"}), 0);
        const std::string shown = terminal.written();
        const bool many = shown.find("\x1b[0;38;5;") != std::string::npos;
        // Summer's panel byte 5F in the sixteen-colour codes: 97 is bright white for F, and 45 a
        // magenta background for 5.
        const bool sixteen = shown.find("\x1b[0;97;45m Sample ") != std::string::npos;
        // Compared for equality, so each kind of sequence must be present at its own depth and
        // absent at the others.
        EXPECT_EQ(many, c.colours == 256) << c.term;
        EXPECT_EQ(sixteen, c.colours == 16) << c.term;
        EXPECT_NE(shown.find(" Sample "), std::string::npos);
        if (c.colours == 0) {
            EXPECT_EQ(shown.find('\x1b'), std::string::npos);
        }
    }
    unsetenv("NO_COLOR");
    setenv("TERM", saved_term.c_str(), 1);
}

} // namespace
