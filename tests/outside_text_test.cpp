// Text from outside the program (the names of files and directories, what a
// scheme file holds) never reaches the terminal as bytes it would act on:
// the one visible form, and the built program's lines in hostile places.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/shown_text.h"
#include "sample/sample_host.h"
#include "support/program.h"
#include "support/run_in_dir.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

// Where `text` holds something a terminal acts on instead of showing: a C0
// byte other than the line end, DEL, a C1 control (a raw byte or in UTF-8),
// or a byte of no UTF-8 character. npos when there is none. Written apart
// from the program's own decoder, so that the two check each other.
std::size_t first_control(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead == '\n' || (lead >= 0x20 && lead < 0x7F)) {
            ++at;
            continue;
        }
        if (lead < 0xC2 || lead > 0xF4) return at;
        const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (at + length > text.size()) return at;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return at;
        if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return at;
        at += length;
    }
    return std::string_view::npos;
}

// The text with its first control marked, for a failure message.
std::string with_control_marked(const std::string& text) {
    const std::size_t at = first_control(text);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + "<<HERE " + std::to_string(static_cast<unsigned char>(text[at])) +
           ">>" + text.substr(at);
}

TEST(shown_text, EachKindOfByteHasOneVisibleForm) {
    const struct {
        std::string_view text, shown;
    } cases[] = {
        {"mine.ini", "mine.ini"},
        {"", ""},
        {"\x1b[31mred", "\\e[31mred"},
        {"\x1b]52;c;SGk=\x07", "\\e]52;c;SGk=\\x07"}, // a clipboard write
        {"bell\x07", "bell\\x07"},
        {"a\rb", "a\\x0db"},
        {"one\ntwo", "one\\x0atwo"}, // a name never forges a second line
        {"tab\there", "tab\\x09here"},
        {std::string_view("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9bK", "\\x9bK"}, // C1 CSI in UTF-8
        {"\xc2\x80\xc2\x9f", "\\x80\\x9f"},
        {"\x9bK", "\\x9bK"},          // C1 CSI as a raw byte
        {"caf\xe9", "caf\\xe9"},      // Latin-1
        {"caf\xc3", "caf\\xc3"},      // a sequence cut short at the end
        {"\xe2\x94x", "\\xe2\\x94x"}, // ... and in the middle
        {"\xc0\x9b", "\\xc0\\x9b"},   // an overlong CSI
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"\x80", "\\x80"},                            // a continuation byte alone
        {"caf\xc3\xa9", "caf\xc3\xa9"},               // é stays
        {"\xc2\xa0", "\xc2\xa0"},                     // U+00A0, the first code point after C1
        {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90"}, // ┌─┐
        {"\xf0\x9f\x8e\xa8", "\xf0\x9f\x8e\xa8"},
        {"C:\\QM\\VUDIDU.EXE", "C:\\\\QM\\\\VUDIDU.EXE"},
        {"\\e is not ESC", "\\\\e is not ESC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(con::shown_text(c.text), c.shown) << c.text;
        EXPECT_EQ(first_control(con::shown_text(c.text)), std::string::npos) << c.text;
    }
}

// Every byte alone and every pair of bytes: what is shown holds no control,
// and a text that holds none and no backslash is shown as it is.
TEST(shown_text, NoByteOrPairOfBytesGetsThrough) {
    for (int first = 0; first < 256; ++first)
        for (int second = -1; second < 256; ++second) {
            std::string text(1, static_cast<char>(first));
            if (second >= 0) text += static_cast<char>(second);
            const std::string shown = con::shown_text(text);
            ASSERT_EQ(first_control(shown), std::string::npos) << first << " " << second;
            ASSERT_EQ(shown.find('\n'), std::string::npos) << first << " " << second;
            if (first_control(text) == std::string::npos && text.find('\n') == std::string::npos &&
                text.find('\\') == std::string::npos) {
                ASSERT_EQ(shown, text) << first << " " << second;
            }
        }
}

// The built program run in directories and on files whose names a hostile
// user chose.
class outside_text : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        struct stat st {};
        if (stat(DOVARIZ_BINARY, &st) != 0) GTEST_SKIP() << "program not built";
    }
    finished_run run(const std::string& dir, const std::vector<std::string>& args) {
        return run_in_dir(dir, args, scratch.file("log"));
    }
    // A run's output on both streams holds no control.
    static void expect_shown(const finished_run& r) {
        EXPECT_EQ(first_control(r.out), std::string::npos) << with_control_marked(r.out);
        EXPECT_EQ(first_control(r.err), std::string::npos) << with_control_marked(r.err);
    }
};

const struct {
    const char* name;  // of the directory
    const char* shown; // as a line shows it
} hostile_dirs[] = {
    {"qm\x1b]52;c;SGk=\x07", "qm\\e]52;c;SGk=\\x07"},
    {"qm\x1b[2J\rX", "qm\\e[2J\\x0dX"},
    {"qm\xc2\x9bK", "qm\\x9bK"},
    {"qm\x9bK", "qm\\x9bK"},
    {"caf\xe9", "caf\\xe9"},
    {"two\nlines", "two\\x0alines"},
};

TEST_F(outside_text, TheCurrentDirectoryIsShownInTheLineThatFindsNoHost) {
    for (const auto& d : hostile_dirs) {
        SCOPED_TRACE(d.shown);
        const std::string dir = scratch.file(d.name);
        ASSERT_TRUE(fs::create_directory(dir));
        const finished_run r = run(dir, {"show"});
        EXPECT_EQ(r.status, 1);
        expect_shown(r);
        EXPECT_NE(r.err.find("no VUDIDU.EXE in the current directory (" + scratch.native() + "/" +
                             d.shown + ") or in a directory on PATH"),
                  std::string::npos)
            << r.err;
    }
}

// The description names the host's directory; what export writes is text
// that import takes back, in every directory.
TEST_F(outside_text, ExportAndImportGoRoundInADirectoryOfAnyName) {
    for (const auto& d : hostile_dirs) {
        SCOPED_TRACE(d.shown);
        const std::string dir = scratch.file(d.name);
        ASSERT_TRUE(fs::create_directory(dir));
        ASSERT_TRUE(write_sample_host(dir + "/VUDIDU.EXE", sample_host{}));
        const bytes_t host = read_file(dir + "/VUDIDU.EXE");

        const finished_run listed = run(dir, {"export", "-"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        expect_shown(listed);
        EXPECT_NE(listed.out.find("/" + std::string(d.shown) + "/VUDIDU.EXE\n"), std::string::npos)
            << listed.out;

        const finished_run exported = run(dir, {"export", "mine.ini"});
        EXPECT_EQ(exported.status, 0) << exported.err;
        const finished_run imported = run(dir, {"import", "mine.ini"});
        EXPECT_EQ(imported.status, 0) << imported.err;
        expect_shown(imported);
        EXPECT_EQ(imported.err, "");
        EXPECT_TRUE(read_file(dir + "/VUDIDU.EXE") == host);
        fs::remove(dir + "/mine.ini");
    }
}

TEST_F(outside_text, FileNamesAreShownInTheirLines) {
    const std::string qm = scratch.file("qm");
    ASSERT_TRUE(fs::create_directory(qm));
    ASSERT_TRUE(write_sample_host(qm + "/VUDIDU.EXE", sample_host{}));
    ASSERT_TRUE(write_file_bytes(qm + "/bad\x9b.ini", {'[', 'X', ']', '\n'}));
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"import", "x\x1b]52;c;SGk=\x07.ini"},
         "x\\e]52;c;SGk=\\x07.ini: No such file or directory.  Nothing was written.\n"},
        {{"import", "a\nFATAL ERROR!.ini"},
         "a\\x0aFATAL ERROR!.ini: No such file or directory.  Nothing was written.\n"},
        {{"import", "bad\x9b.ini"},
         "bad\\x9b.ini:1: unknown section [X] (scheme, B&W, Laptop, Color1 or Color2).  "
         "Nothing was written.\n"},
        {{"export", "no\x1b[2J\xc2\x9b/x.ini"},
         "no\\e[2J\\x9b/x.ini: No such file or directory.  Nothing was exported.\n"},
    };
    const bytes_t host = read_file(qm + "/VUDIDU.EXE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const finished_run r = run(qm, c.args);
        EXPECT_EQ(r.status, 1);
        expect_shown(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(read_file(qm + "/VUDIDU.EXE") == host);
}

// A scheme file's own text in the lines about it: C1 controls are refused as
// C0 ones are, and what a fault quotes, or the line of a write names, is in
// its shown form.
TEST_F(outside_text, WhatASchemeFileHoldsIsShownOrRefused) {
    const std::string qm = scratch.file("qm");
    ASSERT_TRUE(fs::create_directory(qm));
    ASSERT_TRUE(write_sample_host(qm + "/VUDIDU.EXE", sample_host{}));
    const bytes_t host = read_file(qm + "/VUDIDU.EXE");
    const char* const control = "a control character (not a text file?).  Nothing was written.\n";
    const struct {
        const char* text;
        std::string err;
    } refused[] = {
        {"[scheme]\nname = \xc2\x9bmRed\n[Color1]\npanels.normal = 1E\n",
         std::string("f.ini:2: ") + control},
        {"[scheme]\ndescription = \302\23552;c;SGk=\302\234\n", std::string("f.ini:2: ") + control},
        {"[Color1]\npanels.\xc2\x9b = 1E\n", std::string("f.ini:2: ") + control},
        {"[\xc2\x9b]\n", std::string("f.ini:1: ") + control},
        {"[scheme]\nbase = \xc2\x85\n", std::string("f.ini:2: ") + control},
        {"[Color1]\npanels.normal = \xc2\x9b on blue\n", std::string("f.ini:2: ") + control},
        {"; a comment \xc2\x9b\n", std::string("f.ini:1: ") + control},
        {"[scheme]\nna\tme = x\n",
         "f.ini:2: unknown key 'na\\x09me' in [scheme] (name, author, description or base).  "
         "Nothing was written.\n"},
        {"[Col\tor1]\n",
         "f.ini:1: unknown section [Col\\x09or1] (scheme, B&W, Laptop, Color1 or Color2).  "
         "Nothing was written.\n"},
        {"[Color1]\npanels.normal = yellow on te\\al\n",
         "f.ini:2: unknown colour name 'te\\\\al'.  Nothing was written.\n"},
        {"[scheme]\nbase = x\\y\n",
         "f.ini:2: unknown base 'x\\\\y' (default1, default2, spring, summer, fall or winter).  "
         "Nothing was written.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.err);
        const std::string text = c.text;
        ASSERT_TRUE(write_file_bytes(qm + "/f.ini", bytes_t(text.begin(), text.end())));
        const finished_run r = run(qm, {"import", "f.ini"});
        EXPECT_EQ(r.status, 1);
        expect_shown(r);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(read_file(qm + "/VUDIDU.EXE") == host);

    // A name the reader takes, with a tab in it, as the line of the write shows it.
    const std::string named = "[scheme]\nname = Tab\there \\e\n[Color1]\npanels.normal = 1E\n";
    ASSERT_TRUE(write_file_bytes(qm + "/f.ini", bytes_t(named.begin(), named.end())));
    const finished_run r = run(qm, {"import", "f.ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_shown(r);
    EXPECT_EQ(r.out, "VUDIDU.EXE: Color1 written (Tab\\x09here \\\\e).\n");
}

} // namespace
