// Switching region on a sample host: no question without an unsaved change,
// the save dialog with its keys, writing the region being left, a refused
// switch, the region names, a reload that fails, and the save dialog's write
// told when the editor ends.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "dos/dos.h"
#include "editor/editor.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "support/program.h"
#include "support/screen_dump.h"
#include "support/screen_text.h"

namespace {

using dos_key::alt_1, dos_key::alt_2, dos_key::alt_b, dos_key::alt_l;
constexpr int pgup = dos_key::page_up;

std::array<uint8_t, record_size> current_record() {
    std::array<uint8_t, record_size> r;
    pack_record(cols(), r.data());
    return r;
}

region_record as_record(const std::array<uint8_t, record_size>& r) {
    region_record out;
    std::memcpy(out.data(), r.data(), record_size);
    return out;
}

// Region record as the editor writes it: bytes 6, 7, 30, 31 zero.
region_record cleaned(region_record r) {
    for (int unused : {6, 7, 30, 31})
        r[unused] = 0;
    return r;
}

class editor_region : public program_test {
  protected:
    sample_host host;
    // What the screen looked like each time a key was asked for.
    std::vector<std::string> asked;

    void open_editor(int version_class = 4, int flag = 2) {
        host.version = version_class;
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        // Color1 without an argument, the other regions by their keyword.
        static const char* const keywords[] = {"", "B&W", "", "LAPTOP", "COLOR2"};
        if (flag == 2)
            ASSERT_TRUE(start_editor());
        else
            ASSERT_TRUE(start_editor({keywords[flag]}));
    }

    // Keys for getch; each request records the screen first. Out of keys
    // getch reads Esc.
    void answer(const std::vector<int>& keys) {
        auto queue = std::make_shared<std::vector<int>>(keys);
        auto next = std::make_shared<size_t>(0);
        con::set_key_source([this, queue, next]() {
            asked.push_back(screen_dump());
            return *next < queue->size() ? (*queue)[(*next)++] : -1;
        });
    }

    region_record host_record(int region) {
        std::vector<uint8_t> bytes = read_file(scratch.file("VUDIDU.EXE"));
        region_record r{};
        std::memcpy(r.data(), bytes.data() + host.record_at(region), record_size);
        return r;
    }

    void change_first_field() { dispatch_key(ed(), pgup); }
};

TEST_F(editor_region, SwitchWithoutChangeAsksNothing) {
    open_editor();
    answer({});
    dispatch_key(ed(), 9); // from the lower area: the switch puts the cursor back
    dispatch_key(ed(), alt_l);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(edited_region(), 3);
    EXPECT_STREQ(sess().display_name.c_str(), "Laptop?");
    EXPECT_EQ(as_record(current_record()), cleaned(host.regions[2]));
    EXPECT_EQ(cur().row, 1);
    EXPECT_EQ(cur().left, 1);
    EXPECT_EQ(con::screen().win_left, 33);
    EXPECT_EQ(box(ctl::lcd), 14);
    EXPECT_EQ(box(ctl::color1), 15);
    EXPECT_EQ(box(ctl::def1), 15); // the sample's Laptop colours are no scheme
    EXPECT_EQ(scheme_checked(), 0);
    EXPECT_EQ(text_at(68, 22, 1), "\xFB");
    EXPECT_EQ(text_at(68, 23, 1), " ");

    // Back to Color1, the sample's Default #1: recognised and checked.
    dispatch_key(ed(), alt_1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(edited_region(), 2);
    EXPECT_EQ(box(ctl::def1), 14);
    EXPECT_EQ(text_at(28, 22, 1), "\xFB");
}

TEST_F(editor_region, ChangeOfTreeViewVariantsAloneIsNoUnsavedChange) {
    open_editor();
    answer({});
    for (int field : {10, 19, 28}) { // QMD/FF/Config Inverse, Tagged, Tag/Inv
        remove_high(ed());
        cur().row = 8;
        cur().left = field;
        cur().right = field + 8;
        make_high(ed());
        dispatch_key(ed(), pgup);
        dispatch_key(ed(), 71);
    }
    dispatch_key(ed(), alt_l);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(edited_region(), 3);
    EXPECT_EQ(host_record(2), cleaned(host.regions[1])); // dropped, not written
}

TEST_F(editor_region, DialogIsPutBackWhenItCloses) {
    open_editor();
    change_first_field();
    std::string before = screen_dump();
    answer({77, 27});
    dispatch_key(ed(), alt_l);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0], before);
    EXPECT_EQ(screen_dump(), before);
}

TEST_F(editor_region, DialogMatchesGolden) {
    open_editor();
    change_first_field();
    uint8_t shown[4000];
    bool seen = false;
    con::set_key_source([&]() {
        if (!seen) con::gettext(1, 1, 80, 25, shown);
        seen = true;
        return 27;
    });
    dispatch_key(ed(), alt_l);
    ASSERT_TRUE(seen);
    uint8_t editor[4000];
    con::gettext(1, 1, 80, 25, editor);
    con::puttext(1, 1, 80, 25, shown);
    EXPECT_TRUE(matches_golden("editor_save_dialog"));
    // Outside columns 20-62, rows 9-17 the dialog left the editor as it was.
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            if (x >= 20 && x <= 62 && y >= 9 && y <= 17) continue;
            int i = ((y - 1) * 80 + (x - 1)) * 2;
            EXPECT_EQ(shown[i], editor[i]) << x << "," << y;
            EXPECT_EQ(shown[i + 1], editor[i + 1]) << x << "," << y;
        }
}

TEST_F(editor_region, SelectedButtonMovesWithoutWrapping) {
    open_editor();
    change_first_field();
    answer({75, 77, 77, 77, 75, 27});
    dispatch_key(ed(), alt_l);
    ASSERT_EQ(asked.size(), 6u);
    // The background of each button's "[" (screen row 14; Yes 26, No 36,
    // Cancel 45) at each request, as the dump's attribute lines hold it.
    auto button_backs = [](const std::string& dump) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t nl; (nl = dump.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(dump.substr(start, nl - start));
        const std::string& attrs = lines[26 + 13]; // row 14
        std::string out;
        for (int x : {26, 36, 45})
            out += attrs[(x - 1) * 3];
        return out;
    };
    const char* expected[] = {"044", "044", "404", "440", "440", "404"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(button_backs(asked[i]), expected[i]) << "request " << i;
}

struct dialog_case {
    std::vector<int> keys;
    bool switched, written;
};

const dialog_case dialog_cases[] = {
    {{13}, true, true},
    {{21}, true, true},
    {{49}, true, false},
    {{'1'}, true, false},
    {{46}, false, false},
    {{'.'}, false, false},
    {{27}, false, false},
    {{77, 13}, true, false},
    {{'M', 13}, true, false},
    {{77, 77, 13}, false, false},
    {{77, 77, 77, 13}, false, false},
    {{75, 13}, true, true},
    {{77, 'K', 13}, true, true},
    {{77, 77, 21}, true, true},
    {{77, 77, 49}, true, false},
    {{0, 77, 13}, true, false},
    {{'x', 200, 13}, true, true},
    {{77, 27}, false, false},
};

TEST_F(editor_region, DialogKeysDecideTheSwitchAndTheWrite) {
    for (const dialog_case& c : dialog_cases) {
        reset_run();
        catch_program_end();
        asked.clear();
        open_editor();
        change_first_field();
        auto edited = current_record();
        answer(c.keys);
        dispatch_key(ed(), alt_l);
        std::string keys;
        for (int k : c.keys)
            keys += std::to_string(k) + " ";
        SCOPED_TRACE("keys " + keys);
        EXPECT_EQ(asked.size(), c.keys.size());
        EXPECT_EQ(host_record(2), c.written ? as_record(edited) : cleaned(host.regions[1]));
        EXPECT_EQ(host_record(3), host.regions[2]);
        EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
        if (c.switched) {
            EXPECT_EQ(edited_region(), 3);
            EXPECT_STREQ(sess().display_name.c_str(), "Laptop?");
            EXPECT_EQ(as_record(current_record()), cleaned(host.regions[2]));
            EXPECT_EQ(cur().row, 1);
        } else {
            EXPECT_EQ(edited_region(), 2);
            EXPECT_STREQ(sess().display_name.c_str(), "Color1?");
            EXPECT_EQ(current_record(), edited);
            EXPECT_EQ(box(ctl::color1), 14);
            EXPECT_EQ(con::screen().win_left, 33); // grid window by the cursor
        }
    }
}

TEST_F(editor_region, YesWritesTheRegionBeingLeftThenLoadsTheNewOne) {
    open_editor();
    dispatch_key(ed(), alt_b);
    ASSERT_EQ(edited_region(), 1);
    change_first_field();
    auto edited = current_record();
    answer({13});
    dispatch_key(ed(), alt_2);
    EXPECT_EQ(host_record(1), as_record(edited));
    EXPECT_EQ(host_record(4), host.regions[3]);
    EXPECT_EQ(edited_region(), 4);
    EXPECT_STREQ(sess().display_name.c_str(), "Color2?");
    EXPECT_EQ(as_record(current_record()), cleaned(host.regions[3]));
    EXPECT_EQ(box(ctl::def2), 14); // the sample's Color2 is Default #2
    // The written region carries no unsaved change any more.
    asked.clear();
    answer({});
    dispatch_key(ed(), alt_b);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(as_record(current_record()), as_record(edited));
}

TEST_F(editor_region, SavingMessageIsShownBeforeTheWrite) {
    open_editor();
    change_first_field();
    // What the terminal was shown when the host was first opened for writing.
    std::string shown, at_write;
    con::set_presenter([&](const con::model&) { shown = screen_dump(); });
    run_files().test_seams().fail = [&](dos_service service) {
        if (service == dos_service::open_write && at_write.empty()) at_write = shown;
        return false;
    };
    answer({21});
    dispatch_key(ed(), alt_l);
    EXPECT_NE(at_write.find("Saving changes to VUDIDU.EXE"), std::string::npos);
    EXPECT_NE(at_write.find("Please wait..."), std::string::npos);
}

TEST_F(editor_region, RefusedSwitchFromItsBoxLeavesTheCursorThere) {
    open_editor();
    change_first_field();
    auto edited = current_record();
    dispatch_key(ed(), 9);
    for (int i = 0; i < 5; ++i)
        dispatch_key(ed(), 77); // OK .. Summer, then Laptop
    ASSERT_EQ(cur().color_set, 2);
    answer({27});
    dispatch_key(ed(), 32);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(edited_region(), 2);
    EXPECT_STREQ(sess().display_name.c_str(), "Color1?");
    EXPECT_EQ(current_record(), edited);
    EXPECT_EQ(cur().row, 12);
    EXPECT_EQ(cur().left, 64);
    EXPECT_EQ(con::screen().win_left, 3);
    // Laptop highlighted and unchecked, Color1 checked and not highlighted.
    EXPECT_EQ(text_at(66, 22, 12), " [ ] Laptop ");
    EXPECT_EQ(con::at(70, 22).attr, 0x0F);
    EXPECT_EQ(text_at(66, 23, 12), " [\xFB] Color1 ");
    EXPECT_EQ(con::at(70, 23).attr, 0x1E);
    EXPECT_EQ(box(ctl::lcd), 15);
    EXPECT_EQ(box(ctl::color1), 14);
    // The cursor still works from there.
    dispatch_key(ed(), 80);
    EXPECT_EQ(cur().color_set, 3);
}

TEST_F(editor_region, BandWIsNamedByHowItWasChosen) {
    open_editor();
    answer({});
    dispatch_key(ed(), alt_b);
    EXPECT_STREQ(sess().display_name.c_str(), " B&W ? ");
    // Alt-B on B&W: nothing, not even a redraw.
    con::screen().cells[0][0].ch = 'X';
    dispatch_key(ed(), alt_b);
    EXPECT_EQ(con::at(1, 1).ch, 'X');
    EXPECT_TRUE(asked.empty());

    // Space on the B&W box.
    dispatch_key(ed(), alt_1);
    dispatch_key(ed(), 9);
    for (int i = 0; i < 5; ++i)
        dispatch_key(ed(), 77);
    dispatch_key(ed(), 72); // Laptop up to B&W
    ASSERT_EQ(cur().color_set, 1);
    dispatch_key(ed(), 32);
    EXPECT_EQ(edited_region(), 1);
    EXPECT_STREQ(sess().display_name.c_str(), "B&W?   ");

    // A refused switch away from B&W names it the same way.
    dispatch_key(ed(), alt_b); // nothing: already B&W
    EXPECT_EQ(cur().row, 1);
    dispatch_key(ed(), pgup);
    answer({27});
    dispatch_key(ed(), alt_l);
    EXPECT_EQ(edited_region(), 1);
    EXPECT_STREQ(sess().display_name.c_str(), "B&W?   ");

    reset_run();
    catch_program_end();
    open_editor();
    dispatch_key(ed(), alt_b);
    ASSERT_STREQ(sess().display_name.c_str(), " B&W ? ");
    dispatch_key(ed(), pgup);
    answer({27});
    dispatch_key(ed(), alt_1);
    EXPECT_STREQ(sess().display_name.c_str(), "B&W?   ");
}

TEST_F(editor_region, VersionThreeHostHasNoColor2) {
    open_editor(3);
    ASSERT_EQ(sess().version, 3);
    answer({});
    con::screen().cells[0][0].ch = 'X';
    dispatch_key(ed(), alt_2);
    dispatch_key(ed(), 'y');
    EXPECT_EQ(edited_region(), 2);
    EXPECT_EQ(con::at(1, 1).ch, 'X');
    dispatch_key(ed(), alt_l);
    EXPECT_EQ(edited_region(), 3);
    EXPECT_EQ(text_at(66, 24, 12), std::string(12, ' '));
}

// A version-2 host reaches the editor only by a region keyword; its Color2
// key is not refused as a version-3 host's is.
TEST_F(editor_region, VersionTwoHostOpenedByKeywordKeepsTheColor2Key) {
    open_editor(2, 1);
    ASSERT_EQ(sess().version, 2);
    ASSERT_EQ(edited_region(), 1);
    answer({});
    dispatch_key(ed(), alt_2);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(edited_region(), 4);
    EXPECT_STREQ(sess().display_name.c_str(), "Color2?");
}

TEST_F(editor_region, FailingReloadEndsWithItsMessage) {
    open_editor();
    ASSERT_EQ(std::remove(scratch.file("VUDIDU.EXE").c_str()), 0);
    testing::internal::CaptureStdout();
    int status = status_of([] { press_key(alt_l); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("Fatal Error!  Can not find or open VUDIDU.EXE."), std::string::npos);
}

TEST_F(editor_region, FailingWriteInTheDialogEndsWithItsMessage) {
    open_editor();
    for (int i = 0; i < 4000; ++i)
        user_screen()[i] = static_cast<uint8_t>(i % 2 ? 0x4E : 'u');
    change_first_field();
    run_files().test_seams().fail = [](dos_service service) {
        return service == dos_service::open_write;
    };
    answer({21});
    testing::internal::CaptureStdout();
    int status = status_of([] { press_key(alt_l); });
    std::string out = testing::internal::GetCapturedStdout();
    run_files().test_seams().fail = nullptr;
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("FATAL ERROR!  Can not find or open VUDIDU.EXE.\n"), std::string::npos);
    EXPECT_EQ(con::at(40, 12).ch, 'u'); // the user's screen is back
    EXPECT_EQ(con::at(40, 12).attr, 0x4E);
    EXPECT_EQ(host_record(2), cleaned(host.regions[1]));
}

// A write of the save dialog that put the colours in but could not save
// DOVARIZ.CLR is told when the editor ends, after the region switch it made
// and the read of the new region, and the program ends with 2; a write that
// left nothing undone ends with 0.
TEST_F(editor_region, TheSaveDialogsWriteIsToldWhenTheEditorEnds) {
    for (const bool clr_lost : {true, false}) {
        SCOPED_TRACE(clr_lost ? "DOVARIZ.CLR lost" : "every step done");
        open_editor();
        change_first_field();
        const auto edited = current_record();
        // The rename that follows making DOVARIZ.CL~ is the one that puts it in place.
        auto clr_made = std::make_shared<bool>(false);
        if (clr_lost) {
            run_files().test_seams().observe = [clr_made](const dos_call& call) {
                if (call.path.find("DOVARIZ.CL~") != std::string::npos) *clr_made = true;
            };
            run_files().test_seams().fail = [clr_made](dos_service service) {
                return service == dos_service::rename && std::exchange(*clr_made, false);
            };
        }
        answer({13});
        dispatch_key(ed(), alt_l);
        run_files().test_seams().fail = nullptr;
        run_files().test_seams().observe = nullptr;
        ASSERT_EQ(host_record(2), as_record(edited)) << "the host holds the new colours";
        ASSERT_EQ(edited_region(), 3);
        testing::internal::CaptureStderr();
        const int status = status_of([] { act_on(the_program(), editor_outcome{}); });
        const std::string err = testing::internal::GetCapturedStderr();
        if (clr_lost) {
            EXPECT_EQ(status, 2);
            EXPECT_NE(err.find("VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n"),
                      std::string::npos)
                << err;
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(err, "");
        }
        fresh_program();
    }
}

} // namespace
