// The info box: the host executable's details read at each opening, the
// screen under it put back, one key byte consumed, and the end when the host
// cannot be found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "help/help.h"
#include "sample/sample_host.h"
#include "support/program.h"
#include "support/screen_dump.h"

namespace {

// The editor screen as a pattern in which every cell differs from its neighbours.
void draw_editor_background() {
    con::window(1, 1, 80, 25);
    for (int y = 1; y <= 25; ++y) {
        con::gotoxy(1, y);
        for (int x = 1; x <= (y == 25 ? 79 : 80); ++x) {
            con::textcolor(1 + (x + 2 * y) % 15);
            con::textbackground((x + y) % 8);
            char ch[2] = {static_cast<char>('!' + (x * 7 + y * 3) % 90), 0};
            con::cputs(ch);
        }
    }
    con::textcolor(14);
    con::textbackground(1);
    con::window(33, 7, 69, 17);
}

std::string row_text(const con::model& m, int x, int y, int length) {
    std::string s;
    for (int i = 0; i < length; ++i)
        s += static_cast<char>(m.cells[y - 1][x - 1 + i].ch);
    return s;
}

bool inside_box(int x, int y) {
    return x >= 12 && x <= 69 && y >= 5 && y <= 15;
}

class info_box : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        host.year = 2005;
        host.month = 3;
        host.day = 7;
        host.hour = 9;
        host.minute = 5;
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        draw_editor_background();
        background = con::screen();
    }

    // Opens the box with the editor's key for it, and ends the program as the
    // editor would when that fails; `keys` are what the key source hands out
    // from then on. The screen is kept as it stood when the box waited for its key.
    void open(const std::vector<int>& keys) {
        auto next = std::make_shared<size_t>(0);
        con::set_key_source([this, keys, next]() {
            if (*next == 0) open_shot = con::screen();
            return *next < keys.size() ? keys[(*next)++] : 27;
        });
        ed().outcome.reset();
        dispatch_key(ed(), dos_key::letter_q);
        if (ed().outcome) act_on(the_program(), *ed().outcome);
    }

    std::string host_line() const { return row_text(open_shot, 16, 14, 53); }

    sample_host host;
    con::model background;
    con::model open_shot;
};

TEST_F(info_box, shows_the_size_date_time_and_table_offset_of_the_host) {
    open({'x'});
    EXPECT_EQ(host_line(), "VUDIDU.EXE   200000  3/7/105  9:5  OFFSET: 150000    ");
    EXPECT_EQ(row_text(open_shot, 16, 12, 28), "DOVARIZ.EXE  Version 1.00.24");
    con::screen() = open_shot;
    EXPECT_TRUE(matches_golden("help_info_box"));
}

// The line keeps the layout for every realistic host and stays inside the
// frame (53 columns from column 5) for the widest values a host can give.
TEST(info_host_line, narrows_only_for_values_that_would_reach_the_frame) {
    struct case_ {
        int64_t size;
        const char* date;
        const char* time;
        int64_t offset;
        const char* line;
    } cases[] = {
        {200000, "3/7/105", "9:5", 150000, "VUDIDU.EXE   200000  3/7/105  9:5  OFFSET: 150000"},
        {210000, "12/25/106", "23:59", 150000,
         "VUDIDU.EXE   210000  12/25/106  23:59  OFFSET: 150000"},
        {1234567, "12/25/106", "23:59", 1234000,
         "VUDIDU.EXE 1234567 12/25/106 23:59 OFFSET: 1234000"},
        {1073741824, "12/31/99", "23:59", 1073700000,
         "VUDIDU 1073741824 12/31/99 23:59 OFFSET: 1073700000"},
        {4294967295, "12/31/207", "23:59", 2147483647,
         "VUDIDU 4294967295 12/31/207 23:59 OFFSET: 2147483647"},
    };
    for (const auto& c : cases) {
        std::string line = info_host_line(c.size, c.date, c.time, c.offset);
        EXPECT_EQ(line, c.line);
        EXPECT_LE(line.size(), 53u);
    }
}

// A host of 2.1 GB, as large as a table offset can be (a sparse file: its
// table near the end, nothing stored before it), keeps the frame whole.
TEST_F(info_box, the_host_line_of_a_very_large_host_stays_inside_the_box) {
    const long size = 2100000000L, offset = size - 20000;
    sample_host tail;
    tail.size = 40000;
    tail.offset = 20000; // the table at the same distance from the end
    std::vector<uint8_t> bytes = sample_host_bytes(tail);
    {
        std::FILE* f = std::fopen(scratch.file("VUDIDU.EXE").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fseeko(f, size - static_cast<long>(bytes.size()), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    ASSERT_TRUE(set_file_local_time(scratch.file("VUDIDU.EXE"), 2005, 12, 25, 23, 59, 0));
    open({'x'});
    EXPECT_EQ(host_line(),
              "VUDIDU 2100000000 12/25/105 23:59 OFFSET: " + std::to_string(offset) + " ");
    for (int y = 5; y <= 15; ++y) {
        EXPECT_EQ(open_shot.cells[y - 1][68].ch, 0xDB) << "frame at row " << y;
        EXPECT_EQ(open_shot.cells[y - 1][68].attr, 0x0C) << "frame at row " << y;
    }
    std::filesystem::remove(scratch.file("VUDIDU.EXE"));
}

TEST_F(info_box, reads_the_host_afresh_at_each_opening) {
    open({'x'});
    ASSERT_EQ(host_line(), "VUDIDU.EXE   200000  3/7/105  9:5  OFFSET: 150000    ");

    host.size = 210000;
    host.year = 2006;
    host.month = 12;
    host.day = 25;
    host.hour = 23;
    host.minute = 59;
    ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
    open({'x'});
    EXPECT_EQ(host_line(), "VUDIDU.EXE   210000  12/25/106  23:59  OFFSET: 150000");
}

TEST_F(info_box, covers_only_its_rectangle_and_puts_it_back) {
    cur().row = 4;
    open({'x'});
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            const con::cell& shown = open_shot.cells[y - 1][x - 1];
            const con::cell& before = background.cells[y - 1][x - 1];
            if (!inside_box(x, y)) {
                ASSERT_EQ(shown.ch, before.ch) << x << "," << y;
                ASSERT_EQ(shown.attr, before.attr) << x << "," << y;
            }
        }
    // The frame's last cell is drawn, and the box did not scroll for it.
    EXPECT_EQ(open_shot.cells[14][68].ch, 0xDB);
    EXPECT_EQ(open_shot.cells[14][68].attr, 0x0C);
    EXPECT_EQ(row_text(open_shot, 16, 7, 34), "Programmers:   The DOVARIZ project");
    EXPECT_EQ(std::memcmp(con::screen().cells, background.cells, sizeof background.cells), 0);
    EXPECT_EQ(con::screen().win_left, 33);
    EXPECT_EQ(con::screen().win_bottom, 17);

    cur().row = 12;
    open({'x'});
    EXPECT_EQ(std::memcmp(con::screen().cells, background.cells, sizeof background.cells), 0);
    EXPECT_EQ(con::screen().win_left, 3);
    EXPECT_EQ(con::screen().win_top, 21);
    EXPECT_EQ(con::screen().win_right, 80);
    EXPECT_EQ(con::screen().win_bottom, 25);
}

TEST_F(info_box, an_extended_key_leaves_its_scan_code_for_the_editor) {
    open(ext(80));
    EXPECT_EQ(con::getch(), 80);
}

// The user's screen as it was before the editor, kept in `screen`.
void remember_user_screen() {
    for (int i = 0; i < 4000; i += 2) {
        user_screen()[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        user_screen()[i + 1] = static_cast<uint8_t>(0x07 + (i / 160) % 8 * 16);
    }
}

TEST_F(info_box, ends_the_program_when_the_host_or_its_table_is_missing) {
    struct case_ {
        const char* name;
        bool on_path; // a host without a colour table in a directory on PATH
    };
    for (const case_ c : {case_{"no host at all", false}, case_{"no colour table", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(scratch.file("VUDIDU.EXE"));
        if (c.on_path) {
            std::filesystem::create_directory(scratch.file("qm"));
            sample_host broken;
            broken.size = 40000;
            broken.offset = 100000; // beyond the end: no table in the file
            ASSERT_TRUE(write_sample_host(scratch.file("qm/VUDIDU.EXE"), broken));
            setenv("PATH", scratch.file("qm").c_str(), 1);
        }
        current_path(the_program());
        remember_user_screen();
        draw_editor_background();
        con::setcursortype(0);

        testing::internal::CaptureStdout();
        int status = status_of([&] { open({'x'}); });
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "FATAL ERROR!  Can not find file VUDIDU.EXE.");

        uint8_t now[4000];
        con::gettext(1, 1, 80, 25, now);
        EXPECT_EQ(std::memcmp(now, user_screen(), sizeof now), 0);
        const con::model& m = con::screen();
        EXPECT_EQ(m.attr, 0x07);
        EXPECT_EQ(m.cur_x, 1);
        EXPECT_EQ(m.cur_y, 25);
        EXPECT_EQ(m.cursor_type, 2);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(std::filesystem::canonical(cwd), std::filesystem::canonical(scratch.native()));
    }
}

} // namespace
