// The gallery: its schemes hold the ratios they promise under show's own
// computation, they are found by name, listed, and drawn into a page that a
// real browser loads.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/picture_verbs.h"
#include "colour/contrast.h"
#include "colour/field_keys.h"
#include "colour/readability.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"
#include "pictures/gallery.h"
#include "sample/sample_host.h"
#include "support/picture_files.h"
#include "support/program.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Reads the gallery afresh on every call. It returns a value, so it has to use EXPECT: ASSERT
// compiles only in functions returning void. After a failed load the caller still goes on with
// whatever was read, and a loop over an empty gallery checks nothing, so the failure shows here.
std::vector<gallery_scheme> the_gallery() {
    std::vector<gallery_scheme> all;
    std::string why;
    EXPECT_TRUE(load_gallery(all, why)) << why;
    return all;
}

// Lays the scheme over the built-in default1 record, which stands in for a host's colours. The
// result starts zeroed, and a failure is reported under the scheme's stem while the caller carries
// on.
region_record record_of(const gallery_scheme& g) {
    region_record r{};
    EXPECT_TRUE(record_of_scheme(g.scheme, scheme_record(scheme_default1).data(), r)) << g.stem;
    return r;
}

TEST(gallery, TwelveOrMoreSchemesOfTheirOwnEachReadableByTheContrastShowComputes) {
    const auto all = the_gallery();
    EXPECT_GE(all.size(), 12u);
    std::set<std::string> names;
    std::set<region_record> records;
    for (const gallery_scheme& g : all) {
        EXPECT_EQ(g.scheme.author, "DOVARIZ") << g.stem;
        EXPECT_GT(g.scheme.description.size(), 30u) << g.stem;
        EXPECT_TRUE(names.insert(g.scheme.name).second) << g.scheme.name;
        // ASSERT, because the loop below indexes sections[0], which must exist.
        ASSERT_EQ(g.scheme.sections.size(), 1u) << g.stem;
        // Every field set by the file itself, none left to a host or a base.
        for (int byte : item_bytes)
            EXPECT_GE(g.scheme.sections[0].value[static_cast<size_t>(byte)], 0)
                << g.stem << " " << byte;
        const region_record r = record_of(g);
        // insert reports false for a record already in the set, so two schemes with different
        // names but identical bytes fail here.
        EXPECT_TRUE(records.insert(r).second) << g.stem << " repeats another scheme";
        for (const field_key& f : field_keys) {
            const double ratio = attribute_contrast(r[static_cast<size_t>(f.record_byte)]);
            EXPECT_GE(ratio, needed_contrast(f.record_byte)) << g.stem << " " << f.key;
        }
        // The loop above names the field that falls short; this asks for the count over the whole
        // record.
        EXPECT_EQ(readability_of(r.data()).below, 0) << g.stem;
        // A negative index means that the record matches no built-in scheme.
        EXPECT_LT(scheme_of_record(r.data()), 0) << g.stem << " is a built-in scheme";
    }
}

// Puts a sample host on disk and runs commands against it in this process. Files stay between the
// runs of one test, so an import, a show and an undo build on one another.
class gallery_runs : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        // PATH now holds the scratch directory alone, so a program outside it has to be started by
        // its full path, as the Chromium test does.
        setenv("PATH", scratch.native().c_str(), 1);
    }
    // Program state is reset and its ending caught before each run, which lets one test run
    // several commands in turn.
    run_result run(const std::vector<std::string>& args) {
        reset_run();
        catch_program_end();
        return run_printing(args);
    }
    // Reads the colours from the file, not from anything the program printed. record_at counts one
    // ahead of the regions array: record 2 here is regions[1].
    region_record color1() const {
        const bytes_t bytes = read_file(scratch.file("VUDIDU.EXE"));
        region_record r{};
        std::copy_n(bytes.begin() + host.record_at(2), record_size, r.begin());
        return r;
    }
    // SetUp writes the file from this description and color1 takes its offset from it, so changing
    // it after SetUp would make the two disagree.
    sample_host host;
};

TEST_F(gallery_runs, EachSchemeImportedByNameShowsNoFieldBelowItsMark) {
    for (const gallery_scheme& g : the_gallery()) {
        const run_result imported = run({"import", g.stem});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_NE(imported.out.find("Using the gallery's scheme " + g.scheme.name),
                  std::string::npos)
            << imported.out;
        EXPECT_EQ(color1(), record_of(g));
        const run_result shown = run({"show"});
        ASSERT_EQ(shown.status, 0);
        std::istringstream lines(shown.out);
        int fields = 0;
        for (std::string line; std::getline(lines, line);) {
            for (const field_key& f : field_keys) {
                // The key must stand between spaces, so a longer word that merely contains it is
                // not counted.
                if (line.find(std::string(" ") + f.key + " ") == std::string::npos) continue;
                ++fields;
                EXPECT_EQ(line.find("!!"), std::string::npos) << g.stem << ": " << line;
                // A field that needs more than the least contrast may not even end in a single
                // mark; one that needs only the least may.
                if (needed_contrast(f.record_byte) > least_contrast) {
                    EXPECT_NE(line.back(), '!') << g.stem << ": " << line;
                }
            }
        }
        // Without this count the checks above would pass on output in which no key was recognised.
        EXPECT_EQ(fields, item_count) << shown.out;
    }
    // Undo steps back through the imports to the colours the host had.
    for (size_t i = 0; i < the_gallery().size(); ++i)
        ASSERT_EQ(run({"undo"}).status, 0);
    // One undo per import is enough to get here because each import changed the record; a write
    // that changes nothing adds no state to the history.
    EXPECT_EQ(color1(), host.regions[1]);
}

TEST_F(gallery_runs, AFileOfTheSameNameWinsAndTheLineSaysSo) {
    const std::string mine = "[scheme]\nname = Mine\n[Color1]\npanels.normal = 1E\n";
    // The file bears the bare stem, without an extension, so the argument "amber" fits both it and
    // the gallery's scheme.
    ASSERT_TRUE(write_file_bytes(scratch.file("amber"), bytes_t(mine.begin(), mine.end())));
    const run_result r = run({"import", "amber"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Using the file amber, not the gallery's scheme Amber"), std::string::npos)
        << r.out;
    // The value 1E given for panels.normal lands in byte 0 of the record.
    EXPECT_EQ(color1()[0], 0x1E);
    const run_result unknown = run({"import", "no-such-scheme"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no-such-scheme: No such file"), std::string::npos) << unknown.err;
}

TEST_F(gallery_runs, SchemesListsTheGalleryAndTheBuiltInOnesPlainWhenNotATerminal) {
    setenv("NO_COLOR", "1", 1);
    const run_result r = run({"schemes"});
    // Unset before the first ASSERT, which would leave the test early and pass the variable on to
    // later ones.
    unsetenv("NO_COLOR");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    for (const gallery_scheme& g : the_gallery()) {
        // The stem and name go into the pattern as they are, so they must hold no characters
        // special to a regex. The group captures the text ratio, such as 7.2 from "7.2:1".
        const std::regex line("\n" + g.stem + " +" + g.scheme.name + " +text +([0-9.]+):1 ");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, line)) << g.stem << "\n" << r.out;
        EXPECT_GE(std::stod(m[1]), readable_contrast);
        EXPECT_NE(r.out.find(g.scheme.description), std::string::npos);
    }
    for (const char* builtin : {"default1", "default2", "spring", "summer", "fall", "winter"})
        EXPECT_NE(r.out.find(std::string("\n") + builtin + " "), std::string::npos) << builtin;
}

// Chromium, where tools/deps installed it.
std::string chromium_path() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(path, X_OK) == 0) return path;
    // Empty means not found, and the caller skips its test.
    return "";
}

// A file that cannot be opened reads as empty text, so a check that something is absent needs
// another beside it that something is present.
std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(gallery_runs, ThePageLoadsInChromiumWithEveryPictureAndNoConsoleError) {
    const std::string chromium = chromium_path();
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed (tools/deps check installs it)";
    const run_result made = run({"gallery", "gal"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string dir = scratch.file("gal");
    const std::string page = text_of(dir + "/index.html");
    EXPECT_EQ(page.find("<script"), std::string::npos); // static: no script
    EXPECT_EQ(page.find("http"), std::string::npos);    // offline: nothing from elsewhere
    for (const gallery_scheme& g : the_gallery()) {
        EXPECT_NE(page.find("dovariz import " + g.stem), std::string::npos) << g.stem;
        EXPECT_EQ(text_of(dir + "/" + g.stem + ".ini"), text_of(g.path));
    }

    const std::string flags =
        " --headless --no-sandbox --disable-gpu --user-data-dir=" + scratch.file("profile") +
        " --virtual-time-budget=5000";
    // Returns the raw status from system, 0 when the browser exits cleanly, and leaves its output
    // in log.out and log.err. The arguments reach the shell unquoted, so paths must hold no
    // spaces.
    auto browse = [&](const std::string& args, const std::string& log) {
        const std::string command = "HOME=" + scratch.native() + " " + chromium + flags + args +
                                    " >" + log + ".out 2>" + log + ".err";
        return std::system(command.c_str());
    };
    // The page alone: no console message at all.
    ASSERT_EQ(
        browse(" --enable-logging=stderr --log-level=0 --dump-dom file://" + dir + "/index.html",
               scratch.file("page")),
        0);
    // Chromium tags console messages with CONSOLE in its log, which the logging flag sends to
    // stderr.
    EXPECT_EQ(text_of(scratch.file("page.err")).find(":CONSOLE"), std::string::npos)
        << text_of(scratch.file("page.err"));
    EXPECT_NE(text_of(scratch.file("page.out")).find("A gallery of colour schemes"),
              std::string::npos);

    // A page of the test's own holds the gallery in a frame and counts its
    // pictures that loaded whole.
    const std::string harness =
        "<!DOCTYPE html><html><body><iframe id=\"f\" src=\"index.html\"></iframe><pre id=\"r\">"
        "waiting</pre><script>document.getElementById('f').addEventListener('load', () => {"
        "const all = [...document.getElementById('f').contentDocument.images];"
        "const bad = all.filter(i => !(i.complete && i.naturalWidth === 720 && "
        "i.naturalHeight === 400)).map(i => i.getAttribute('src'));"
        "document.getElementById('r').textContent = 'pictures ' + all.length + ' broken ' + "
        "bad.length + ' ' + bad.join(' ');});</script></body></html>";
    // Written beside index.html so that the frame's relative address finds it. The temporary
    // stream closes at the end of the statement, so the file is complete before the browser
    // starts.
    std::ofstream(dir + "/check.html") << harness;
    // Chromium gives file pages separate origins; without the flag the script could not look into
    // the frame.
    ASSERT_EQ(browse(" --allow-file-access-from-files --dump-dom file://" + dir + "/check.html",
                     scratch.file("check")),
              0);
    // Ten pictures a scheme, so twelve schemes would make 120. If the frame's load handler never
    // ran, the dump would still say "waiting" and the search below would fail.
    const size_t pictures = the_gallery().size() * 2 * 5; // two screens, five visions
    EXPECT_NE(text_of(scratch.file("check.out"))
                  .find("pictures " + std::to_string(pictures) + " broken 0 "),
              std::string::npos)
        << text_of(scratch.file("check.out"));

    // A screenshot of the page shows pictures, not a blank page.
    ASSERT_EQ(browse(" --window-size=1000,1400 --screenshot=" + scratch.file("page.png") +
                         " file://" + dir + "/index.html",
                     scratch.file("shot")),
              0);
    rgb_image shot;
    ASSERT_TRUE(decode_png(read_file(scratch.file("page.png")), shot));
    EXPECT_EQ(shot.width, 1000);
    std::set<uint32_t> colours;
    // Every third pixel each way is enough to tell a drawn page from a blank one.
    for (int y = 0; y < shot.height; y += 3)
        for (int x = 0; x < shot.width; x += 3)
            colours.insert(shot.at(x, y));
    EXPECT_GE(colours.size(), 8u) << "the screenshot is nearly blank";
}

TEST_F(gallery_runs, AGalleryInAMissingPlaceWritesNothing) {
    const run_result r = run({"gallery", "no/such/dir"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no/such/dir: No such file or directory.  Nothing was written."),
              std::string::npos)
        << r.err;
    // One newline means the error is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    // Looks for the first part of the path, so that not even the outer directory may have been
    // created.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("no")));
}

} // namespace
