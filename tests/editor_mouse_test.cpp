// The mouse on the main screen and its overlays: a click selects what the
// arrows would select, drawn the same, and then does what the control's key
// does; the wheel steps the selected field's colours; the save dialog, the
// preview menu, the help viewer and the info box answer clicks as their keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "help/help.h"
#include "host/host.h"
#include "preview/preview.h"
#include "sample/sample_host.h"
#include "support/program.h"

namespace {

// The keys by name; the arrows' names would meet the cursor's `left` and `right`.
constexpr int key_tab = dos_key::tab, key_up = dos_key::up, key_left = dos_key::left,
              key_right = dos_key::right, key_down = dos_key::down;

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The selection as the cursor variables give it: `right` counts on a field
// only and `color_set` in the region column only (elsewhere they keep what
// an earlier move left there).
using place = std::tuple<int, int, int, int>;
place selection() {
    bool field = cur().row < 12;
    return {cur().row, cur().left, field ? cur().right : 0,
            !field && cur().left == 64 ? cur().color_set : 0};
}

// A screen position to click for each place: a swatch's first column, a
// control's hot letter.
std::pair<int, int> click_point(const place& p) {
    auto [row, l, r, set] = p;
    if (row < 12) return {32 + l + 1, 6 + row};
    static const std::map<std::tuple<int, int, int>, std::pair<int, int>> controls = {
        {{12, 1, 0}, {8, 22}},   {{12, 13, 0}, {17, 22}}, {{12, 26, 0}, {32, 22}},
        {{12, 43, 0}, {47, 22}}, {{12, 56, 0}, {61, 22}}, {{12, 64, 1}, {71, 21}},
        {{12, 64, 2}, {71, 22}}, {{13, 26, 0}, {34, 23}}, {{13, 43, 0}, {47, 23}},
        {{13, 56, 0}, {59, 23}}, {{13, 64, 3}, {76, 23}}, {{13, 64, 4}, {76, 24}},
    };
    return controls.at({row, l, set});
}

struct screen_state {
    std::vector<uint8_t> cells;
    int win_left, win_top, win_right, win_bottom;
    bool operator==(const screen_state&) const = default;
};
screen_state screen_now() {
    screen_state s;
    s.cells.resize(4000);
    con::gettext(1, 1, 80, 25, s.cells.data());
    const con::model& m = con::screen();
    s.win_left = m.win_left, s.win_top = m.win_top, s.win_right = m.win_right;
    s.win_bottom = m.win_bottom;
    return s;
}

class mouse_actions : public program_test {
  protected:
    sample_host host;

    // The editor on the sample host, written afresh when asked (or missing).
    void open_editor(bool rewrite = true) {
        if (rewrite || !file_exists(scratch.file("VUDIDU.EXE"))) {
            ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        }
        current_path(the_program());
        ASSERT_EQ(read_now(), host_result::done);
        init_screen(ed());
        mark_matching_scheme(ed());
    }

    // The editor anew, with every control highlighted once and left again
    // (so that each is drawn as leaving draws it, whichever way the selection
    // goes later), then the keys.
    void fresh(const std::vector<int>& keys) {
        reset_run();
        catch_program_end();
        open_editor(false);
        for (int k : {key_tab, key_right, key_right, key_right, key_right, key_right, key_up,
                      key_down, key_down, key_down, key_left, key_left, key_left, key_tab})
            dispatch_key(ed(), k);
        for (int k : keys)
            dispatch_key(ed(), k);
    }

    // Every place the arrows reach from where `start` leads, with the arrow
    // keys that lead there.
    std::map<place, std::vector<int>> arrow_paths(const std::vector<int>& start) {
        fresh(start);
        std::map<place, std::vector<int>> paths{{selection(), {}}};
        std::deque<place> todo{selection()};
        while (!todo.empty()) {
            std::vector<int> path = paths[todo.front()];
            todo.pop_front();
            for (int k : {key_left, key_right, key_up, key_down}) {
                fresh(start + path + std::vector<int>{k});
                if (paths.count(selection())) continue;
                paths[selection()] = path + std::vector<int>{k};
                todo.push_back(selection());
            }
        }
        return paths;
    }

    region_record host_record(int region) {
        std::vector<uint8_t> bytes = read_file(scratch.file("VUDIDU.EXE"));
        region_record r{};
        std::memcpy(r.data(), bytes.data() + host.offset + 40 * region, 40);
        return r;
    }

    // Runs the key loop on a script of keys and mouse events.
    int run(const std::vector<int>& script) {
        script_keys(script);
        return status_of(run_editor_loop);
    }
};

region_record current_record() {
    region_record r;
    pack_record(cols(), r.data());
    return r;
}

TEST_F(mouse_actions, AClickSelectsWhatTheArrowsSelectDrawnTheSame) {
    // From a field, from OK, from the region column.
    const std::vector<std::vector<int>> starts = {
        {key_down, key_right},
        {key_tab},
        {key_tab, key_right, key_right, key_right, key_right, key_right, key_down, key_down}};
    for (const auto& start : starts) {
        auto paths = arrow_paths(start);
        ASSERT_EQ(paths.size(), 36u + 12u) << "every field and control";
        for (const auto& [target, path] : paths) {
            auto [x, y] = click_point(target);
            SCOPED_TRACE(testing::Message()
                         << "start " << start.size() << " keys, click " << x << "," << y);
            fresh(start + path);
            screen_state by_arrows = screen_now();
            fresh(start);
            std::vector<int> keys = editor_mouse(ed(), {con::mouse_event::kind::press, x, y});
            EXPECT_EQ(selection(), target);
            EXPECT_TRUE(screen_now() == by_arrows);
            bool button = target == place{12, 1, 0, 0} || target == place{12, 13, 0, 0};
            std::vector<int> expected;
            if (std::get<0>(target) >= 12) expected = {button ? dos_key::enter : dos_key::space};
            EXPECT_EQ(keys, expected) << "a control's key: Enter on a button, Space on a box";
        }
    }
}

TEST_F(mouse_actions, WhereAClickLands) {
    struct hit {
        int x, y;
        place expected; // {0,0,0,0}: the selection stays
    };
    const place stays{0, 0, 0, 0};
    const hit hits[] = {
        {33, 7, {1, 1, 9, 0}},     // the ► column belongs to the field
        {41, 7, {1, 1, 9, 0}},     // and so does the ◄ column
        {42, 8, {2, 10, 18, 0}},   // the next field starts right after
        {68, 14, {8, 28, 36, 0}},  // the last column of the last field
        {50, 16, {10, 1, 18, 0}},  // a wide field
        {51, 17, {11, 19, 36, 0}}, // the second wide field
        {69, 7, stays},            // between the fields and the frame
        {32, 7, stays},            // the label
        {40, 15, stays},           // the empty row
        {40, 6, stays},            // above the fields
        {5, 22, {12, 1, 0, 0}},    // OK's first column
        {12, 22, {12, 1, 0, 0}},   // OK's last column
        {13, 22, stays},           // OK's shadow
        {4, 22, stays},
        {26, 23, {13, 26, 0, 0}}, // the blank before Default #2's bracket
        {74, 21, {12, 64, 0, 1}}, // the end of B&W
        {75, 21, stays},
        {77, 24, {13, 64, 0, 4}}, // the end of Color2
        {40, 24, stays},          // the hint line
    };
    for (const hit& h : hits) {
        SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
        fresh({key_down, key_down, key_right}); // on 3b
        place before = selection();
        screen_state drawn = screen_now();
        editor_mouse(ed(), {con::mouse_event::kind::press, h.x, h.y});
        if (h.expected == stays) {
            EXPECT_EQ(selection(), before);
            EXPECT_TRUE(screen_now() == drawn);
        } else {
            EXPECT_EQ(selection(), h.expected);
        }
    }
}

TEST_F(mouse_actions, NoColor2BoxOnAVersion3Host) {
    host.version = 3;
    fresh({});
    place before = selection();
    EXPECT_TRUE(editor_mouse(ed(), {con::mouse_event::kind::press, 76, 24}).empty());
    EXPECT_EQ(selection(), before);
}

TEST_F(mouse_actions, OkWritesWhatCtrlJWritesAndCancelLeavesAsEsc) {
    struct way {
        std::vector<int> script;
        bool writes;
    };
    const std::vector<way> ways = {
        {ext(dos_key::page_up) + ext(dos_key::end) + click(8, 22), true}, // a click on OK
        {ext(dos_key::page_up) + ext(dos_key::end) + std::vector<int>{dos_key::ctrl_enter}, true},
        {ext(dos_key::page_up) + click(17, 22), false}, // a click on Cancel
        {ext(dos_key::page_up) + std::vector<int>{dos_key::esc}, false},
    };
    std::vector<std::vector<uint8_t>> hosts, saved;
    for (const way& w : ways) {
        reset_run();
        catch_program_end();
        std::remove(scratch.file("DOVARIZ.CLR").c_str());
        open_editor();
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(w.script), 0);
        testing::internal::GetCapturedStdout();
        hosts.push_back(read_file(scratch.file("VUDIDU.EXE")));
        saved.push_back(read_file(scratch.file("DOVARIZ.CLR")));
    }
    EXPECT_TRUE(hosts[0] == hosts[1]);
    EXPECT_TRUE(saved[0] == saved[1]);
    EXPECT_FALSE(saved[0].empty());
    EXPECT_TRUE(hosts[2] == hosts[3]);
    EXPECT_TRUE(hosts[2] == sample_host_bytes(host)) << "Cancel writes nothing";
    EXPECT_TRUE(saved[2].empty());
}

TEST_F(mouse_actions, TheWheelStepsTheSelectedFieldAsItsKeys) {
    using kind = con::mouse_event::kind;
    struct turn {
        kind what;
        bool shift, ctrl;
        int scan; // the key it stands for
    };
    const turn turns[] = {
        {kind::wheel_up, false, false, dos_key::page_up},
        {kind::wheel_down, false, false, dos_key::page_down},
        {kind::wheel_up, true, false, dos_key::home},
        {kind::wheel_down, true, false, dos_key::end},
        {kind::wheel_up, false, true, dos_key::home},
        {kind::wheel_down, false, true, dos_key::end},
        {kind::wheel_up, true, true, dos_key::home},
    };
    for (const turn& t : turns) {
        SCOPED_TRACE(t.scan);
        // On the Dialog Boxes' Tagged field (row 2, third field).
        fresh({key_down, key_right, key_right, 0, t.scan});
        screen_state by_key = screen_now();
        region_record colours = current_record();
        fresh({key_down, key_right, key_right});
        std::vector<int> keys = editor_mouse(ed(), {t.what, 53, 8, t.shift, t.ctrl});
        EXPECT_EQ(keys, (std::vector<int>{0, t.scan}));
        for (int k : keys)
            dispatch_key(ed(), k);
        EXPECT_TRUE(screen_now() == by_key);
        EXPECT_EQ(current_record(), colours);
    }
    // Over another field, or with the selection on a control, it does nothing.
    fresh({key_down});
    EXPECT_TRUE(editor_mouse(ed(), {kind::wheel_up, 44, 8}).empty());
    EXPECT_TRUE(editor_mouse(ed(), {kind::wheel_up, 35, 7}).empty());
    fresh({key_tab});
    EXPECT_TRUE(editor_mouse(ed(), {kind::wheel_up, 8, 22}).empty());
}

TEST_F(mouse_actions, TheWheelThroughTheKeyLoopChangesTheByteWrittenByOk) {
    open_editor();
    uint8_t before = host_record(2)[0]; // Panels Normal of Color1
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(wheel(true, 35, 7) + wheel(true, 35, 7) + wheel(false, 35, 7, false, true) +
                  std::vector<int>{dos_key::ctrl_enter}),
              0);
    testing::internal::GetCapturedStdout();
    int fore = (before & 15) + 2, back = ((before >> 4) + 7) % 8;
    EXPECT_EQ(host_record(2)[0], back * 16 + fore % 16);
}

TEST_F(mouse_actions, AClickOnACheckboxActsAsSpaceOnIt) {
    // Spring by the keys: Tab, three times Right, Space.
    fresh({key_tab, key_right, key_right, key_right, dos_key::space});
    screen_state by_keys = screen_now();
    region_record colours = current_record();
    fresh({});
    {
        con::mouse_target main_screen([](const con::mouse_event& e) {
            return editor_mouse(ed(), e);
        }); // as the key loop holds it
        script_keys(click(47, 22));
        dispatch_key(ed(), con::getch()); // the click selects, then its Space is read
    }
    EXPECT_TRUE(screen_now() == by_keys);
    EXPECT_EQ(current_record(), colours);
    EXPECT_EQ(box(ctl::spring), 14);

    // A region box: Laptop is loaded at once, as no colour has changed.
    fresh({});
    con::mouse_target main_screen([](const con::mouse_event& e) { return editor_mouse(ed(), e); });
    script_keys(click(71, 22));
    dispatch_key(ed(), con::getch());
    EXPECT_EQ(edited_region(), 3);
    EXPECT_EQ(box(ctl::lcd), 14);
}

TEST_F(mouse_actions, TheSaveDialogsButtonsAnswerClicks) {
    const int change = dos_key::page_up; // PgUp on Panels Normal: an unsaved change
    struct answer {
        int x;               // on the button row, screen row 14
        int region_after;    // color_flag once the dialog is closed
        bool color1_written; // the change went into Color1
    };
    const answer answers[] = {
        {29, 3, true},  // [ Yes ]
        {38, 3, false}, // [ No ]
        {50, 2, false}, // [ Cancel ]
    };
    for (const answer& a : answers) {
        SCOPED_TRACE(a.x);
        reset_run();
        catch_program_end();
        open_editor();
        region_record edited_before = host_record(2);
        dispatch_key(ed(), change);
        region_record edited = current_record();
        // Alt-L opens the dialog; a click on its frame does nothing, one on a button acts.
        script_keys(click(22, 11) + click(a.x, 14));
        dispatch_key(ed(), dos_key::alt_l);
        EXPECT_EQ(edited_region(), a.region_after);
        EXPECT_EQ(host_record(2), a.color1_written ? edited : edited_before);
    }
}

TEST_F(mouse_actions, ADialogClickMovesTheSelectionByTheArrowsThenPressesEnter) {
    // Cancel selected by the keys, then a click on No: one Left and Enter.
    open_editor();
    dispatch_key(ed(), dos_key::page_up);
    script_keys(ext(key_right) + ext(key_right) + click(38, 14));
    dispatch_key(ed(), dos_key::alt_l);
    EXPECT_EQ(edited_region(), 3) << "No goes on with the switch";
}

TEST_F(mouse_actions, APreviewMenuLineShowsItsSceneAsItsAltKey) {
    for (const menu_entry& e : menu_entries) {
        SCOPED_TRACE(e.text);
        fresh({});
        script_keys(ext(e.key) + std::vector<int>{dos_key::esc});
        editing().preview_line = 0;
        std::vector<uint8_t> by_key;
        bool seen = false;
        con::set_presenter([&](const con::model&) {
            if (!seen && editing().preview_line == e.line) {
                by_key.resize(4000);
                con::gettext(1, 1, 80, 25, by_key.data());
                seen = true;
            }
        });
        dispatch_key(ed(), dos_key::f2);
        ASSERT_TRUE(seen);

        // The same with a click on the line, with the preview opened on another one.
        fresh({});
        int row = 4 + static_cast<int>(&e - menu_entries);
        std::vector<uint8_t> by_click;
        bool clicked = false;
        script_keys(click(40, row) + click(18, row) + std::vector<int>{dos_key::esc});
        con::set_presenter([&](const con::model&) {
            if (!clicked && editing().preview_line == e.line) {
                by_click.resize(4000);
                con::gettext(1, 1, 80, 25, by_click.data());
                clicked = true;
            }
        });
        dispatch_key(ed(), dos_key::f2);
        ASSERT_TRUE(clicked);
        EXPECT_TRUE(by_click == by_key);
        con::set_presenter(nullptr);
    }
}

TEST_F(mouse_actions, TheWheelAndTheHintLineTurnHelpPages) {
    fresh({});
    std::vector<int> pages;
    con::set_presenter([&](const con::model&) {
        if (con::screen().win_left == 5 && (pages.empty() || pages.back() != editing().help_page))
            pages.push_back(editing().help_page);
    });
    script_keys(wheel(false, 40, 12) + wheel(false, 1, 1) + wheel(true, 40, 12) + click(70, 24) +
                click(70, 24) + click(58, 24) + click(40, 24) + click(62, 24) +
                wheel(true, 40, 12) + wheel(true, 40, 12) + std::vector<int>{dos_key::esc});
    dispatch_key(ed(), dos_key::f1);
    // Down twice (anywhere), Up, "Page Down" twice, "Page Up", the blank
    // between (nothing), "Page Up" by its last column, Up, and Up again on
    // page 1 (nothing).
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 1, 2, 3, 2, 1, 0}));
    EXPECT_EQ(con::screen().win_left, 33) << "the viewer closed";
}

TEST_F(mouse_actions, AnyClickClosesTheInfoBoxButTheWheelDoesNot) {
    fresh({});
    screen_state editor = screen_now();
    bool box_seen = false;
    con::set_presenter([&](const con::model&) { box_seen |= con::at(12, 5).ch == 0xDB; });
    script_keys(wheel(true, 40, 10) + click(1, 1) + ext(key_down));
    dispatch_key(ed(), dos_key::letter_q);
    EXPECT_TRUE(box_seen);
    EXPECT_TRUE(screen_now() == editor) << "closed, the editor back";
    EXPECT_EQ(con::getch(), 0)
        << "the click's own byte was read by the box, the keys after it remain";
}

} // namespace
