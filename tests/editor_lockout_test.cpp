// OK, and Yes in the save dialog, with black on black for the dialog boxes'
// inverse colours of region 1, 2 or 3: nothing is written, a note over the
// editor says which field to change until a key is pressed, and the editor
// goes on as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "support/program.h"
#include "support/screen_text.h"

namespace {

bool same_cells(const con::model& a, const con::model& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
}

class editor_lockout : public program_test {
  protected:
    sample_host host;
    std::vector<uint8_t> original;

    void SetUp() override {
        program_test::SetUp();
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        original = read_file(scratch.file("VUDIDU.EXE"));
        current_path(the_program());
        ASSERT_EQ(read_now(), host_result::done);
        init_screen(ed());
        mark_matching_scheme(ed());
    }

    // Dialog Boxes, Inverse (cyan on black in the sample's Color1) to black on
    // black with the editor's keys: Down, Right, then End three times.
    void make_dialog_inverse_black() {
        for (int k : {80, 77, 79, 79, 79})
            dispatch_key(ed(), k);
        ASSERT_EQ(cols().dialog_back_inv, 0);
        ASSERT_EQ(cols().dialog_fore_inv, 0);
    }

    // Hands out `keys`, keeping the screen as it stood when the key at
    // `shot_at` was asked for.
    void keys_with_shot(const std::vector<int>& keys, size_t shot_at) {
        auto next = std::make_shared<size_t>(0);
        con::set_key_source([this, keys, next, shot_at]() {
            if (*next == shot_at) shot = con::screen();
            return *next < keys.size() ? keys[(*next)++] : 27;
        });
    }

    void expect_note(const con::model& m) {
        EXPECT_EQ(text_at(m, 22, 10, 37), "\xC9" + std::string(35, '\xCD') + "\xBB");
        EXPECT_EQ(text_at(m, 22, 11, 37), "\xBA Black on black for Dialog Boxes,  \xBA");
        EXPECT_EQ(text_at(m, 22, 12, 37), "\xBA  Inverse would lock DOVARIZ out   \xBA");
        EXPECT_EQ(text_at(m, 22, 13, 37), "\xBAof VUDIDU.EXE.  Change that field. \xBA");
        EXPECT_EQ(text_at(m, 22, 15, 37), "\xBA     Press any key to go back.     \xBA");
        // White on red, as the editor's save dialog; a light grey shadow.
        EXPECT_EQ(m.cells[10][30].attr, 0x4F);
        EXPECT_EQ(m.cells[12][61].attr, 0x07);
        EXPECT_EQ(m.cells[17][40].attr, 0x07);
    }

    void expect_host_untouched() {
        EXPECT_TRUE(read_file(scratch.file("VUDIDU.EXE")) == original) << "the host changed";
        EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.CLR")));
        EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
    }

    con::model shot;
};

TEST_F(editor_lockout, OkKeepsTheEditorOpenAndSaysWhichFieldToChange) {
    make_dialog_inverse_black();
    // The three ways to OK: Ctrl-Enter, Alt-O, and Enter on the OK button.
    const std::vector<std::vector<int>> oks = {{10}, {24}, {9, 13}};
    for (const auto& ok : oks) {
        SCOPED_TRACE(ok.size() == 2 ? "Enter on OK" : ok[0] == 10 ? "Ctrl-Enter" : "Alt-O");
        if (ok.size() == 2) dispatch_key(ed(), ok[0]); // Tab to the OK button
        const con::model before = con::screen();
        keys_with_shot({'x'}, 0);
        EXPECT_EQ(status_of([&] { press_key(ok.back()); }), -1) << "the editor ended";
        expect_note(shot);
        EXPECT_TRUE(same_cells(con::screen(), before)) << "the editor is back as it was";
        EXPECT_EQ(con::screen().win_left, before.win_left);
        EXPECT_EQ(con::screen().win_top, before.win_top);
        expect_host_untouched();
    }
    // Once the field is changed, OK writes.
    cols().dialog_back_inv = 1;
    script_keys({});
    EXPECT_EQ(status_of([] { press_key(dos_key::ctrl_enter); }), 0);
    std::vector<uint8_t> now = read_file(scratch.file("VUDIDU.EXE"));
    EXPECT_EQ(now[host.offset + 80 + 9], 0x10);
}

TEST_F(editor_lockout, YesInTheSaveDialogRefusesTheSwitchAndKeepsTheColours) {
    make_dialog_inverse_black();
    for (int yes : {13, 21}) { // Enter on Yes, Alt-Y
        SCOPED_TRACE(yes);
        const con::model before = con::screen();
        // Alt-B switches to B&W: the save dialog, Yes, the note, a key.
        keys_with_shot({yes, 'x'}, 1);
        EXPECT_EQ(status_of([&] { press_key(48); }), -1);
        expect_note(shot);
        EXPECT_EQ(edited_region(), 2) << "the switch was refused";
        EXPECT_EQ(cols().dialog_back_inv, 0);
        EXPECT_TRUE(same_cells(con::screen(), before));
        expect_host_untouched();
    }
    // No in the dialog still switches without writing.
    script_keys({49});
    dispatch_key(ed(), 48);
    EXPECT_EQ(edited_region(), 1);
    expect_host_untouched();
}

// The fourth region plays no part in finding the table: Color2 may be black
// on black there.
TEST_F(editor_lockout, Color2MayHaveBlackOnBlackDialogs) {
    script_keys({});
    dispatch_key(ed(), 121); // Alt-2: Color2, nothing changed so no dialog
    ASSERT_EQ(edited_region(), 4);
    cols().dialog_back_inv = 0;
    cols().dialog_fore_inv = 0;
    EXPECT_EQ(status_of([] { press_key(dos_key::ctrl_enter); }), 0);
    std::vector<uint8_t> now = read_file(scratch.file("VUDIDU.EXE"));
    EXPECT_EQ(now[host.offset + 160 + 9], 0x00);
}

} // namespace
