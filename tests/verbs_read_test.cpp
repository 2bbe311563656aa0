// The verbs that only read the host: show and export.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "colour/scheme_file.h"
#include "colour/schemes.h"
#include "console/colour_output.h"
#include "sample/sample_host.h"
#include "support/program.h"

namespace {

struct captured {
    int status;
    std::string out, err;
};

captured run_captured(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = run_dovariz(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// Every entry of a directory with its bytes and modification time.
std::string directory_state(const std::string& dir) {
    std::string state;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        auto bytes = read_file(entry.path());
        timespec t = mtime_of(entry.path());
        state += entry.path().filename().string() + " " + std::to_string(bytes.size()) + " " +
                 std::to_string(std::hash<std::string>{}(std::string(bytes.begin(), bytes.end()))) +
                 " " + std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec) + "\n";
    }
    return state;
}

class read_verbs : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        std::filesystem::create_directory(scratch.file("qm"));
        std::filesystem::create_directory(scratch.file("user"));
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
    EXPECT_NE(text.find("dialog.inverse   = 30  ; black on cyan\n"), std::string::npos);

    scheme_file file;
    ASSERT_FALSE(parse_scheme_file(text, file));
    ASSERT_EQ(file.sections.size(), 4u);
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
    EXPECT_EQ(entries, 2);

    // An existing file is replaced whole and keeps its permissions.
    ASSERT_TRUE(write_file_bytes("old.ini", {'x'}));
    ASSERT_EQ(chmod("old.ini", 0640), 0);
    EXPECT_EQ(run_captured({"export", "old.ini"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat("old.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_GT(st.st_size, 1000);
}

TEST_F(read_verbs, WithoutAHostNothingIsShownOrExported) {
    setenv("PATH", "", 1);
    ASSERT_TRUE(write_file_bytes("in.ini", {'[', 'B', '&', 'W', ']', '\n'}));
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
    EXPECT_EQ(color1.out.find('\x1b'), std::string::npos);
    EXPECT_NE(color1.out.find("white on magenta               5F   Sample   6.4:1\n"),
              std::string::npos)
        << color1.out; // Summer's panels
    // The British spelling names the same region, in any case.
    EXPECT_EQ(run_captured({"show", "Colour1"}).out, color1.out);
    EXPECT_EQ(run_captured({"show", "COLOUR2"}).out.rfind("Color2 colours of VUDIDU.EXE\n", 0), 0u);
    captured bandw = run_captured({"show", "b&w"});
    EXPECT_EQ(bandw.out.rfind("B&W colours of VUDIDU.EXE\n", 0), 0u);
    EXPECT_NE(bandw.out.find("lightgray on black"), std::string::npos);
}

// A listing that cannot be written is a failure, said on standard error.
TEST_F(read_verbs, AFullDiskForTheListingIsAFailure) {
    for (auto args : {std::vector<std::string>{"show"},
                      {"history"},
                      {"export", "-"},
                      {"export", "mine.ini"},
                      {"?"},
                      {"--help"},
                      {"-h"},
                      {"--version"}}) {
        SCOPED_TRACE(args[0]);
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        dup2(full, STDOUT_FILENO);
        testing::internal::CaptureStderr();
        const int status = run_dovariz(args);
        const std::string err = testing::internal::GetCapturedStderr();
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
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(slave_, STDOUT_FILENO);
        setenv("TERM", term, 1);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~output_on_terminal() {
        fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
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
    const std::string saved_term = old_term ? old_term : "";
    const struct {
        const char* term;
        const char* no_colour; // nullptr: not set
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
        output_on_terminal terminal(c.term);
        EXPECT_EQ(con::output_colours(), c.colours) << c.term;
        EXPECT_EQ(run_dovariz({"show"}), 0);
        const std::string shown = terminal.written();
        const bool many = shown.find("\x1b[0;38;5;") != std::string::npos;
        const bool sixteen = shown.find("\x1b[0;97;45m Sample ") != std::string::npos;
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
