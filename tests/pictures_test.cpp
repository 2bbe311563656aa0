// Pictures of the screens: PNG files read back pixel by pixel against the
// screen model, SVG files parsed back into cells, the glyphs the program
// draws itself, fonts good and bad, and what a failed shot leaves behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "colour/colour.h"
#include "colour/contrast.h"
#include "colour/schemes.h"
#include "colour/vision.h"
#include "console/cp437.h"
#include "console/palette.h"
#include "pictures/cell_picture.h"
#include "pictures/drawn_glyphs.h"
#include "pictures/font_file.h"
#include "pictures/screens.h"
#include "sample/sample_host.h"
#include "support/picture_files.h"
#include "support/program.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Runs the program's shot command inside the test process and holds its files against a screen
// model worked out from the same host colours. Each test starts with a sample host and a
// gzip-packed test font in the scratch directory, where the relative names given to a shot also
// end up. The set of names a test writes itself is kept, so that whatever else appears there can
// be put down to the program.
class shots : public program_test {
  protected:
    // PATH is replaced, not extended: with the scratch directory as its one entry, a host
    // installed elsewhere on the machine can't be found in place of the sample.
    void SetUp() override {
        program_test::SetUp();
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        setenv("PATH", scratch.native().c_str(), 1);
        write_text("font.psf.gz", gzipped(test_psf2_font()));
    }
    // Files a test needs go through here so that new_files() leaves them out. The other side of
    // this is that new_files() won't report a file the program writes under one of these names;
    // such a test must compare the contents itself.
    void write_text(const std::string& name, const std::string& text) {
        ASSERT_TRUE(write_file_bytes(scratch.file(name), bytes_t(text.begin(), text.end())));
        made.insert(name);
    }
    // Takes the arguments by value because it puts "shot" in front of them; a caller's table of
    // cases stays as it was. The reset and the catching of the program's end come before every
    // run, since one test may run the program several times in this process.
    run_result shot(std::vector<std::string> args) {
        args.insert(args.begin(), "shot");
        reset_run();
        catch_program_end();
        return run_printing(args);
    }
    // The screen as the host's Color1 colours draw it.
    con::model model_of(const char* screen) const {
        // The colours come from the `host` member, not from the file on disk. A test that changes
        // `host` must write the sample again, or the program and this model work from different
        // colours. Region 1 is the Color1 record.
        picture_colours c;
        c.now = unpack_record(host.regions[1].data());
        return draw_picture_screen(picture_screen_of(screen), c);
    }
    // Files in the scratch directory other than those the test made.
    std::vector<std::string> new_files() const {
        // The host is named here by hand because write_sample_host() puts it there without going
        // through write_text(), so it is not in `made`.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(scratch.native())) {
            const std::string name = e.path().filename().string();
            if (name != "VUDIDU.EXE" && !made.count(name)) names.push_back(name);
        }
        return names;
    }
    sample_host host;
    std::set<std::string> made;
};

// The pixels a cell must have: the glyph's bits in the cell's two colours.
// The font's glyphs fill the first eight columns, the ninth stays background;
// the characters the program draws fill all nine.
void expect_cell(const rgb_image& image, const con::model& m, int col, int row,
                 const std::set<int>& left_out = {}) {
    // A failed assertion leaves this function but not the caller's loops, so a wrong picture
    // reports its first bad pixel in each bad cell and the remaining cells are still checked.
    const con::cell& c = m.cells[row][col];
    // The low four bits are the foreground and bits 4 to 6 the background: 0x1E gives colour 14 on
    // colour 1. Bit 7 is masked off, so it can't turn the background into one of the bright
    // colours.
    const uint32_t fore = con::vga_rgb(c.attr & 15), back = con::vga_rgb(c.attr >> 4 & 7);
    const std::vector<uint8_t> drawn = drawn_here(c.ch) ? drawn_glyph(c.ch, 9, 16) : bytes_t{};
    // A character in `left_out` is expected as '?', the test font's replacement glyph. This
    // matters only for characters taken from the font; one the program draws itself never reaches
    // that lookup below.
    const int glyph = left_out.count(c.ch) ? '?' : c.ch;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            // Font rows keep their leftmost pixel in the highest bit: for x = 0 the row is shifted
            // by 7, for x = 7 by 0. Drawn glyphs have a byte per pixel instead, nine to a row, so
            // pixel (2, 1) is byte 11.
            const bool set = drawn_here(c.ch) ? drawn[static_cast<size_t>(y * 9 + x)] != 0
                             : x < 8          ? (test_glyph_row(glyph, y) >> (7 - x) & 1) != 0
                                              : false;
            ASSERT_EQ(image.at(col * 9 + x, row * 16 + y), set ? fore : back)
                << "cell " << col + 1 << "," << row + 1 << " code " << int(c.ch) << " pixel " << x
                << "," << y;
        }
}

TEST_F(shots, APngShowsEveryCellOfTheScreenAsItsGlyphInItsTwoColours) {
    for (const char* screen : {"editor", "dialog", "pulldown"}) {
        const std::string file = std::string(screen) + ".png";
        const run_result r = shot({screen, file, "--font", "font.psf.gz"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        rgb_image image;
        ASSERT_TRUE(decode_png(read_file(scratch.file(file)), image)) << screen;
        // 80 columns of 9 pixels make 720, and 25 rows of 16 make 400. The sizes are asserted
        // before the cells are read, because expect_cell() takes pixels by position and has no
        // check of its own.
        ASSERT_EQ(image.width, 720);
        ASSERT_EQ(image.height, 400);
        const con::model m = model_of(screen);
        for (int row = 0; row < con::screen_rows; ++row)
            for (int col = 0; col < con::screen_cols; ++col)
                expect_cell(image, m, col, row);
    }
}

TEST_F(shots, TheEditorsMarkersFramesAndShadowsAreDrawnAndLinesRunThroughTheNinthColumn) {
    ASSERT_EQ(shot({"editor", "e.png", "--font", "font.psf.gz"}).status, 0);
    rgb_image image;
    ASSERT_TRUE(decode_png(read_file(scratch.file("e.png")), image));
    const con::model m = model_of("editor");
    std::set<int> seen;
    for (int row = 0; row < con::screen_rows; ++row)
        for (int col = 0; col < con::screen_cols; ++col) {
            const con::cell& c = m.cells[row][col];
            // Noted before the range check below skips the cell, since the codes looked for
            // afterwards include some outside 0xC0 to 0xDF, such as 0x10 and 0xBA.
            seen.insert(c.ch);
            if (c.ch < 0xC0 || c.ch > 0xDF) continue;
            // Line-drawing codes: the ninth column repeats the eighth.
            for (int y = 0; y < 16; ++y)
                ASSERT_EQ(image.at(col * 9 + 8, row * 16 + y), image.at(col * 9 + 7, row * 16 + y))
                    << "cell " << col + 1 << "," << row + 1;
        }
    for (int code : {0x10, 0x11, 0xDC, 0xDF, 0xCD, 0xBA, 0xC9})
        EXPECT_TRUE(seen.count(code)) << "the editor shows no " << code;
    // A double horizontal line has two rows at the cell's edge, a lone glyph none.
    int double_rows = 0;
    for (int y = 0; y < 16; ++y)
        double_rows += image.at(2 * 9 + 0, 0 * 16 + y) == con::vga_rgb(15);
    EXPECT_EQ(m.cells[0][2].ch, 0xCD);
    EXPECT_EQ(double_rows, 2);
}

// Draws a hand-made model directly, without running the program. 0x9E is 1001 1110 in binary: bit
// 7 set, background 1, foreground 14. 0xF0 gives background 7 and foreground 0. Taking all four
// upper bits as the background would give colours 9 and 15 instead.
TEST_F(shots, ABlinkingCellShowsTheBackgroundOfBitsFourToSix) {
    con::model m;
    m.cells[3][5] = {'B', 0x9E};  // blinking yellow on blue
    m.cells[3][6] = {0xC4, 0xF0}; // blinking black on light grey, a line
    // The font is parsed in a lambda so that the glyph set can be const. The check inside is an
    // EXPECT because an ASSERT returns without a value and does not compile in a function that
    // returns one. parse_psf() gives back a fault, so false means the font was read.
    const glyph_set glyphs([] {
        psf_font f;
        const std::string bytes = test_psf2_font();
        EXPECT_FALSE(parse_psf(bytes, f));
        return f;
    }());
    const cell_picture picture = draw_cells(m, glyphs, vision::normal);
    // The picture holds palette indexes, row after row, not colours. Looking them up here lets the
    // checks compare colours without depending on the order of the palette.
    auto colour = [&](int x, int y) {
        return picture.palette[picture.pixels[static_cast<size_t>(y * picture.width + x)]];
    };
    for (int y = 0; y < 16; ++y) { // the ninth column of a letter is background
        EXPECT_EQ(colour(5 * 9 + 8, 3 * 16 + y), con::vga_rgb(1));
        // In a cell 16 pixels high the single line lies in row 8, and it must go on through the
        // ninth column to meet the next cell. The letter beside it leaves that column to the
        // background.
        const bool line = y == 8;
        EXPECT_EQ(colour(6 * 9 + 8, 3 * 16 + y), con::vga_rgb(line ? 0 : 7)) << y;
    }
}

TEST_F(shots, CharactersTheFontLacksAreItsReplacementGlyphAndOneLineCountsThem) {
    // 'Q' and 'K' are on the editor's screen ("QM Color Editor", "HotKey"); '~' is not.
    write_text("few.psf", test_psf2_font({'Q', 'K', '~'}));
    // Three characters are missing from the font, yet the line must say 2: what counts is the
    // characters on the screen, not the gaps in the font. The picture is still made and the status
    // stays 0. This font is also not packed, so plain PSF files are read here too.
    const run_result r = shot({"editor", "e.png", "--font", "few.psf"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "dovariz: the font lacks 2 of the characters shown: drawn with its "
                     "replacement glyph.\n");
    rgb_image image;
    ASSERT_TRUE(decode_png(read_file(scratch.file("e.png")), image));
    const con::model m = model_of("editor");
    for (int row = 0; row < con::screen_rows; ++row)
        for (int col = 0; col < con::screen_cols; ++col)
            expect_cell(image, m, col, row, {'Q', 'K', '~'});
}

// The SVG's rectangles laid back into cells, and its texts.
struct svg_text_run {
    // Cell positions counted from 0, not pixels. `chars` is UTF-8 with the entities already turned
    // back, so its size in bytes can be larger than the number of cells it covers.
    int col, row;
    std::string chars, fill;
};
// A cell is in a map only if something in the SVG covered it. Reading `fill` with at() therefore
// throws for a cell without a background, while `ink` is searched with find(), since a blank cell
// may rightly have no text.
struct svg_cells {
    std::map<std::pair<int, int>, std::string> fill; // (col, row): background
    std::map<std::pair<int, int>, std::string> ink;  // (col, row): the fill of its text
    std::vector<svg_text_run> texts;
};

// The ampersand comes last on purpose. "&amp;lt;" stands for the text "&lt;"; with "&amp;"
// replaced first, the result would be taken for an entity again and end as "<". Each replacement
// makes the text shorter, so the inner loop comes to an end.
std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        for (size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::strlen(entity), plain);
    return text;
}

// Reads the SVG by patterns that fix the order of the attributes and the row height of 16. An
// element written in another way is not matched and its cells stay out of the maps, so a change to
// the writer's format shows up as missing cells and needs a change here as well.
svg_cells parse_svg(const std::string& svg) {
    svg_cells out;
    const std::regex rect(
        R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="16" fill="(#[0-9A-F]{6})"/>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
         ++it) {
        // A rectangle may cover several cells of a row: x = 18 with width 27 fills columns 2, 3
        // and 4. If two rectangles cover the same cell the later one wins, as it does when an SVG
        // is painted.
        const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), w = std::stoi((*it)[3]);
        for (int col = x / 9; col < (x + w) / 9; ++col)
            out.fill[{col, y / 16}] = (*it)[4];
    }
    const std::regex text(
        R"re(<text x="(\d+)" y="(\d+)" textLength="(\d+)" )re"
        R"re(lengthAdjust="spacingAndGlyphs" fill="(#[0-9A-F]{6})">([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
         ++it) {
        // The y of a text is its baseline, 12 pixels below the top of its row: y = 28 gives (28 -
        // 12) / 16, row 1. The pattern's groups 5 and 4 are swapped here to follow the order of
        // the struct's members.
        svg_text_run run{std::stoi((*it)[1]) / 9, (std::stoi((*it)[2]) - 12) / 16,
                         unescaped((*it)[5]), (*it)[4]};
        // Bytes of the form 10xxxxxx continue a character and are not counted. "┌─" is six bytes
        // but two cells, so its textLength must be 18.
        int count = 0; // cells: UTF-8 characters
        for (const unsigned char c : run.chars)
            count += (c & 0xC0) != 0x80;
        EXPECT_EQ(std::stoi((*it)[3]), count * 9);
        for (int i = 0; i < count; ++i)
            out.ink[{run.col + i, run.row}] = run.fill;
        out.texts.push_back(run);
    }
    return out;
}

// The buffer holds '#', six digits and the closing null exactly, so `rgb` must not go beyond
// 0xFFFFFF. The digits are upper case and padded with zeros, as the patterns in parse_svg() take
// them: 0xAA becomes "#0000AA".
std::string hex(uint32_t rgb) {
    char t[8];
    std::snprintf(t, sizeof t, "#%06X", rgb);
    return t;
}

TEST_F(shots, AnSvgHoldsEveryCellsTextAndFills) {
    for (const char* screen : {"editor", "panels", "alert"}) {
        const std::string file = std::string(screen) + ".svg";
        ASSERT_EQ(shot({screen, file}).status, 0);
        const bytes_t bytes = read_file(scratch.file(file));
        const svg_cells svg = parse_svg(std::string(bytes.begin(), bytes.end()));
        const con::model m = model_of(screen);
        for (int row = 0; row < con::screen_rows; ++row)
            for (int col = 0; col < con::screen_cols; ++col) {
                const con::cell& c = m.cells[row][col];
                ASSERT_EQ(svg.fill.at({col, row}), hex(con::vga_rgb(c.attr >> 4 & 7)))
                    << screen << " " << col + 1 << "," << row + 1;
                const auto ink = svg.ink.find({col, row});
                // A space needs no text of its own, but one that does lie within a run is checked
                // for its colour like any other character.
                if (c.ch == ' ' && ink == svg.ink.end()) continue; // a blank run has no text
                ASSERT_NE(ink, svg.ink.end()) << screen << " " << col + 1 << "," << row + 1;
                EXPECT_EQ(ink->second, hex(con::vga_rgb(c.attr & 15)));
            }
        // Each text run holds its cells' characters.
        for (const svg_text_run& run : svg.texts) {
            std::string expected;
            // Adds whole characters from the model until the run's length in bytes is reached, or
            // the edge of the screen. A run that strays past its row's end thus comes out longer
            // than `expected` and fails.
            for (int i = run.col; i < con::screen_cols && expected.size() < run.chars.size(); ++i)
                expected += con::cp437_to_utf8(m.cells[run.row][i].ch);
            EXPECT_EQ(run.chars, expected) << screen << " row " << run.row + 1;
        }
    }
}

TEST_F(shots, TheSameCellsGiveTheSameBytes) {
    for (const char* file : {"a.png", "a.svg", "a.html"}) {
        ASSERT_EQ(shot({"qmd", file, "--font", "font.psf.gz"}).status, 0);
        const bytes_t first = read_file(scratch.file(file));
        sleep(1); // a time stamp would differ now
        ASSERT_EQ(shot({"qmd", file, "--font", "font.psf.gz"}).status, 0);
        EXPECT_EQ(read_file(scratch.file(file)), first) << file;
        // Two files that could not be read would also compare equal, so the first must hold
        // something.
        EXPECT_FALSE(first.empty());
    }
}

// The program itself opens libpng and zlib only once a picture needs them:
// its shot, from a packed font, has the bytes of one made in this process
// (which is linked with both).
TEST_F(shots, TheProgramLoadsThePictureLibrariesWhenAShotNeedsThem) {
    struct stat st;
    if (stat(DOVARIZ_BINARY, &st) != 0) GTEST_SKIP() << "program not built";
    ASSERT_EQ(shot({"editor", "here.png", "--font", "font.psf.gz"}).status, 0);
    // The child leaves through _exit(), so it does not run the test process's exit handlers or
    // flush its copied output buffers. 126 means the directory could not be entered and 127 that
    // the program did not start; either shows in the exit status checked below. The PATH set in
    // SetUp() is inherited by the program.
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(scratch.native().c_str()) != 0) _exit(126);
        execl(DOVARIZ_BINARY, "dovariz", "shot", "editor", "run.png", "--font", "font.psf.gz",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(scratch.file("run.png")), read_file(scratch.file("here.png")));
}

TEST_F(shots, BadInputGivesOneLineStatusOneAndNoFile) {
    write_text("junk.psf", "not a font at all");
    std::string cut = gzipped(test_psf2_font());
    // Cutting the packed bytes in half breaks the gzip stream itself, so the fault is about the
    // packing. The next font is cut unpacked: 2000 bytes end inside its glyphs, which run from
    // byte 32 to byte 4128.
    cut.resize(cut.size() / 2);
    write_text("cut.psf.gz", cut);
    std::string short_font = test_psf2_font();
    short_font.resize(2000);
    write_text("short.psf", short_font);
    const struct {
        std::vector<std::string> args;
        const char* says;
        // What must not exist afterwards. For the path in a missing directory this is the
        // directory itself: a shot does not create it.
        const char* target;
    } cases[] = {
        {{"nowhere", "x.png"}, "no screen is called nowhere", "x.png"},
        {{"editor", "x.png", "--scheme", "no-such-scheme"}, "no-such-scheme", "x.png"},
        {{"editor", "x.png", "--font", "missing.psf"},
         "The font missing.psf cannot be read",
         "x.png"},
        {{"editor", "x.png", "--font", "junk.psf"}, "is damaged: it is not a PSF font", "x.png"},
        {{"editor", "x.png", "--font", "cut.psf.gz"}, "is damaged: its gzip data", "x.png"},
        {{"editor", "x.png", "--font", "short.psf"}, "is damaged: its glyphs end early", "x.png"},
        {{"editor", "nodir/x.png", "--font", "font.psf.gz"}, "nodir/x.png: No such file", "nodir"},
        {{"editor", "x.gif"}, "a picture is a .png, .svg or .html file", "x.gif"},
        {{"editor", "x.png", "--see", "ultraviolet"}, "unknown vision ultraviolet", "x.png"},
    };
    for (const auto& c : cases) {
        const run_result r = shot(c.args);
        // An unknown vision is a fault in the command line and gives 2; the other cases give 1.
        // The size is looked at first because some cases have only two arguments and no element 2.
        EXPECT_EQ(r.status, c.args.size() > 3 && c.args[2] == "--see" ? 2 : 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(file_exists(scratch.file(c.target))) << c.says;
        // The message is built only when the check fails, which is when the list has an element;
        // front() is not called on an empty list.
        EXPECT_TRUE(new_files().empty()) << c.says << ": " << new_files().front();
    }
}

TEST_F(shots, AFullDiskLeavesNoFileUnderTheTargetsName) {
    // A device is never written; a file limit makes every write past it fail
    // as a full disk does.
    const run_result device = shot({"editor", "/dev/full", "--font", "font.psf.gz"});
    EXPECT_EQ(device.status, 1);
    EXPECT_NE(device.err.find("Nothing was written."), std::string::npos) << device.err;
    write_text("old.png", "the picture before");
    // The limits are set in a child because a lowered hard limit can't be raised again by an
    // ordinary process, and the tests that follow have to write files.
    const pid_t child = fork();
    if (child == 0) {
        // By default SIGXFSZ ends a process that writes past its file size limit. Once ignored,
        // the write fails with EFBIG instead, which is the "File too large" expected below. The
        // limit of 1000 bytes holds for full.err too, but the one line there fits.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &small);
        const int out = open("full.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 2);
        reset_run();
        catch_program_end();
        _exit(run_entry({"shot", "editor", "old.png", "--font", "font.psf.gz"}));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const bytes_t err = read_file(scratch.file("full.err"));
    EXPECT_NE(
        std::string(err.begin(), err.end()).find("old.png: File too large.  Nothing was written."),
        std::string::npos);
    // The earlier picture must survive whole: a shot that emptied or overwrote its target before
    // it failed would lose it.
    const bytes_t kept = read_file(scratch.file("old.png"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the picture before");
    for (const std::string& name : new_files())
        EXPECT_TRUE(name == "old.png" || name == "full.err") << name;
}

TEST_F(shots, TheListNamesEveryScreenAndEachDraws) {
    const run_result r = shot({"--list"});
    ASSERT_EQ(r.status, 0);
    for (const picture_screen& s : picture_screens()) {
        // The space after the name keeps one name from being found as the beginning of a longer
        // one.
        EXPECT_NE(r.out.find(std::string(s.name) + " "), std::string::npos) << s.name;
        const con::model m = model_of(s.name);
        int coloured = 0; // every screen shows something besides blanks on black
        for (const auto& row : m.cells)
            for (const con::cell& c : row)
                coloured += (c.attr & 0x70) != 0;
        EXPECT_GT(coloured, 0) << s.name;
    }
}

// Fonts: the two formats read alike; damaged ones say what is wrong.
TEST(psf_fonts, BothFormatsGiveTheSameGlyphsThroughTheirTables) {
    psf_font one, two;
    // parse_psf() returns the fault, if there is one, so false here means that the font was read.
    ASSERT_FALSE(parse_psf(test_psf1_font(), one));
    ASSERT_FALSE(parse_psf(test_psf2_font(), two));
    for (const psf_font* f : {&one, &two}) {
        EXPECT_EQ(f->width, 8);
        EXPECT_EQ(f->height, 16);
        for (int code : {0x41, 0xB3, 0xC9, 0x10, 0xE0}) {
            // Goes from the code through Unicode and the font's own table back to a glyph. The
            // test fonts keep their glyphs in code order, so 0xB3 becomes U+2502 and must come
            // back as glyph 0xB3.
            const int glyph = f->glyph_of(con::cp437_to_unicode(static_cast<uint8_t>(code)));
            ASSERT_EQ(glyph, code);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(f->pixel(glyph, x, y), (test_glyph_row(code, y) >> (7 - x) & 1) != 0);
        }
        EXPECT_EQ(f->glyph_of(0x301), -1); // only in a sequence
        EXPECT_EQ(f->glyph_of(0x10FFFF), -1);
    }
}

TEST(psf_fonts, DamagedFontsAreRefusedWithTheirFault) {
    const std::string good = test_psf2_font();
    // Returns a copy of the good font with one byte changed, so that each case has a single fault.
    // The header takes 32 bytes and the 256 glyphs 16 bytes each, which puts the Unicode table at
    // offset 4128.
    auto with = [&](size_t at, char byte) {
        std::string f = good;
        f[at] = byte;
        return f;
    };
    const struct {
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"", "not a PSF font"},
        {good.substr(0, 20), "too short"},
        {good.substr(0, 32 + 256 * 16 - 1), "glyphs end early"},
        {good.substr(0, good.size() - 1), "table ends early"},
        {with(24, 0), "glyph size"},  // height 0
        {with(20, 17), "disagree"},   // bytes per glyph
        {with(28, 65), "glyph size"}, // too wide
        {with(32 + 256 * 16, '\x80'), "malformed"},
        {std::string("\x36\x04\x00\x00", 4), "height"},
        {std::string("\x36\x04\x00\x10", 4) + std::string(100, 'x'), "glyphs end early"},
    };
    for (const auto& c : cases) {
        psf_font f;
        const auto fault = parse_psf(c.bytes, f);
        ASSERT_TRUE(fault) << c.fault;
        EXPECT_NE(fault->find(c.fault), std::string::npos) << *fault;
        // A refused font leaves no glyphs behind, even where the fault lies after them, in the
        // table.
        EXPECT_EQ(f.glyph_count, 0);
    }
}

TEST(psf_fonts, TheDebianVgaFontLoadsWithItsTable) {
    if (access(default_font_path, R_OK) != 0)
        GTEST_FAIL() << default_font_path << " is missing: tools/deps installs "
                     << default_font_package;
    psf_font f;
    std::string why;
    ASSERT_TRUE(load_font("", f, why)) << why;
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 16);
    // Here the glyph's number is the font's own affair; anything but -1 means the table has the
    // character.
    EXPECT_GE(f.glyph_of(U'A'), 0);
    EXPECT_GE(f.glyph_of(U'\u2591'), 0); // light shade
}

// The program's own glyphs: lines meet their neighbours and double lines stay double.
TEST(drawn_glyphs, LinesMeetTheirNeighboursAcrossEveryEdge) {
    // Turns one column of a glyph into text, '#' for a set pixel, so that edges can be compared as
    // strings and a failure can be read.
    auto column = [](const std::vector<uint8_t>& g, int x) {
        std::string c;
        for (int y = 0; y < 16; ++y)
            c += g[static_cast<size_t>(y * 9 + x)] ? '#' : '.';
        return c;
    };
    auto row = [](const std::vector<uint8_t>& g, int y) {
        std::string r;
        for (int x = 0; x < 9; ++x)
            r += g[static_cast<size_t>(y * 9 + x)] ? '#' : '.';
        return r;
    };
    // A single horizontal line crosses an edge in row 8, a double one in rows 7 and 9. Vertical
    // strokes are two pixels wide: columns 3 and 4 for a single line, 2 to 3 and 5 to 6 for a
    // double one. Since every glyph is held to these same places, two neighbours with lines at
    // their common edge meet.
    const std::string none(16, '.'), single = "........#.......", twin = ".......#.#......";
    const std::string v_none(9, '.'), v_single = "...##....", v_twin = "..##.##..";
    for (int code = 0xB3; code <= 0xDA; ++code) {
        const auto g = drawn_glyph(static_cast<uint8_t>(code), 9, 16);
        // What crosses each edge is a single line, a double one or nothing.
        for (const std::string& edge : {column(g, 0), column(g, 8)})
            EXPECT_TRUE(edge == none || edge == single || edge == twin)
                << std::hex << code << " " << edge;
        for (const std::string& edge : {row(g, 0), row(g, 15)})
            EXPECT_TRUE(edge == v_none || edge == v_single || edge == v_twin)
                << std::hex << code << " " << edge;
    }
    // The glyph named by its arms shows them: ═ two lines, ║ two strokes, ╬ a gap in the middle.
    EXPECT_EQ(column(drawn_glyph(0xCD, 9, 16), 4), twin);
    EXPECT_EQ(row(drawn_glyph(0xBA, 9, 16), 8), v_twin);
    EXPECT_EQ(row(drawn_glyph(0xCE, 9, 16), 8), v_none);
    EXPECT_EQ(row(drawn_glyph(0xC5, 9, 16), 8), std::string(9, '#'));
    for (int code : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0x10, 0x11, 0x1E, 0x1F}) {
        const auto g = drawn_glyph(static_cast<uint8_t>(code), 9, 16);
        EXPECT_GT(std::count(g.begin(), g.end(), 1), 8) << std::hex << code;
        // Only the full block 0xDB may set all 144 pixels, so its bound is 145; the others must
        // leave at least one pixel unset.
        EXPECT_LT(std::count(g.begin(), g.end(), 1), 9 * 16 + (code == 0xDB)) << std::hex << code;
    }
}

} // namespace

namespace {

// Colour vision: the published matrices, and what they do to the pictures and to show.
TEST(vision, TheMatricesAreThePublishedOnesAtFullSeverity) {
    // Machado, Oliveira and Fernandes 2009, severity 1.0: a row of each.
    const struct {
        vision v;
        size_t row;
        double values[3];
    } cases[] = {
        {vision::protanopia, 0, {0.152286, 1.052583, -0.204868}},
        {vision::deuteranopia, 1, {0.280085, 0.672501, 0.047413}},
        {vision::tritanopia, 2, {0.004733, 0.691367, 0.303900}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(matrix_of(c.v)[c.row][i], c.values[i]) << vision_word(c.v);
    for (const vision v : simulated_visions) {
        // White and black stay as they are; greys stay grey.
        EXPECT_EQ(seen_rgb(0xFFFFFF, v), 0xFFFFFFu) << vision_word(v);
        EXPECT_EQ(seen_rgb(0x000000, v), 0x000000u) << vision_word(v);
        // Greys survive because each row of a matrix adds up to about 1: 0.152286 + 1.052583 -
        // 0.204868 is 1.000001. The tolerance of 1 leaves room for rounding.
        const uint32_t grey = seen_rgb(0xAAAAAA, v);
        EXPECT_NEAR(static_cast<int>(grey >> 16), 0xAA, 1) << vision_word(v);
        EXPECT_NEAR(static_cast<int>(grey & 0xFF), 0xAA, 1) << vision_word(v);
        EXPECT_EQ(vision_of_word(vision_word(v)), v);
    }
    // Red loses most of its light to a protanope; green and red come together
    // for a deuteranope; luminance alone leaves no hue.
    EXPECT_LT(relative_luminance(seen_rgb(0xFF0000, vision::protanopia)),
              relative_luminance(0xFF0000) * 0.6);
    EXPECT_LT(contrast_ratio(seen_rgb(0xAA0000, vision::deuteranopia),
                             seen_rgb(0x00AA00, vision::deuteranopia)),
              contrast_ratio(0xAA0000, 0x00AA00));
    const uint32_t seen = seen_rgb(0x55FF55, vision::achromatopsia);
    EXPECT_EQ(seen >> 16, seen & 0xFF);
    EXPECT_NEAR(relative_luminance(seen), relative_luminance(0x55FF55), 0.005);
    EXPECT_FALSE(vision_of_word("colourful"));
}

TEST_F(shots, APictureUnderAVisionUsesThePaletteAsSeen) {
    // The option is given once as two arguments and once with an equals sign; both spellings must
    // work.
    ASSERT_EQ(shot({"alert", "grey.png", "--font", "font.psf.gz", "--see", "achromatopsia"}).status,
              0);
    ASSERT_EQ(shot({"alert", "proto.svg", "--see=protanopia"}).status, 0);
    rgb_image image;
    ASSERT_TRUE(decode_png(read_file(scratch.file("grey.png")), image));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            ASSERT_TRUE(p >> 16 == (p & 0xFF) && (p >> 8 & 0xFF) == (p & 0xFF)) << x << "," << y;
        }
    const bytes_t svg = read_file(scratch.file("proto.svg"));
    const std::string text(svg.begin(), svg.end());
    EXPECT_NE(text.find(hex(seen_rgb(con::vga_rgb(4), vision::protanopia))), std::string::npos);
    EXPECT_EQ(text.find("fill=\"#AA0000\""), std::string::npos); // the alert's red, as is
}

TEST_F(shots, ShowUnderAVisionGivesTheContrastAsSeenAndMarksWhatFallsOnlySo) {
    // yellow on cyan is 2.7:1 for everyone; light red on blue is 4.2:1, but
    // a protanope sees the red dark: below 3:1 only so.
    const struct {
        const char* key;
        int byte;
        uint8_t attribute;
        bool only_so;
    } fields[] = {{"panels.taginv", 3, 0x3E, false}, {"panels.normal", 0, 0x1C, true}};
    // SetUp() has already written a host with the old colours, so the changed record has to be
    // written again before the run. 0x3E is colour 14 on 3, and 0x1C is colour 12 on 1.
    for (const auto& f : fields)
        host.regions[1][static_cast<size_t>(f.byte)] = f.attribute;
    ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
    reset_run();
    catch_program_end();
    const run_result r = run_printing({"show", "--see", "protanopia"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("as seen with protanopia"), std::string::npos);
    for (const auto& f : fields) {
        const size_t at = r.out.find(std::string(" ") + f.key + " ");
        ASSERT_NE(at, std::string::npos);
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        const double seen = seen_attribute_contrast(f.attribute, vision::protanopia);
        EXPECT_NE(line.find(contrast_text(seen)), std::string::npos) << line;
        // The star marks a contrast that falls below the limit only under the vision. The pair at
        // 2.7:1 is too low for everyone and gets none; the one that drops from 4.2:1 gets it.
        EXPECT_EQ(line.back() == '*', f.only_so) << line;
    }
    reset_run();
    catch_program_end();
    const run_result plain = run_printing({"show"});
    EXPECT_EQ(plain.out.find('*'), std::string::npos);
    reset_run();
    catch_program_end();
    EXPECT_EQ(run_printing({"show", "--see"}).status, 2);
}

} // namespace
