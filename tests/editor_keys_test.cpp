// The scheme keys and Space on a scheme box, and the ways out of the editor:
// OK writing the region, Esc, Alt-C and Cancel leaving without writing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/schemes.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "support/program.h"

namespace {

// Packs the live colours into their record form, so one comparison covers the whole region and
// uses the same bytes as the host file.
region_record current_record() {
    region_record r;
    pack_record(cols(), r.data());
    return r;
}

region_record scheme(int s) {
    region_record r;
    auto record = scheme_record(s);
    std::memcpy(r.data(), record.data(), record_size);
    return r;
}

// Indexed by scheme number, so the pointers must stand in the order of the scheme constants; s
// must be below scheme_count, as nothing checks it.
int* scheme_state(int s) {
    int* states[] = {&box(ctl::def1),   &box(ctl::def2), &box(ctl::spring),
                     &box(ctl::summer), &box(ctl::fall), &box(ctl::winter)};
    return states[s];
}

// Where each scheme box's check mark stands, and its place for Space.
struct scheme_case {
    int key; // Alt key byte
    int s;
    int mark_x, mark_y;
    int rights, downs; // from OK: Right presses, then Down presses
};

// Winter, for example, is reached from OK by four Rights (Cancel, Default #1, Spring, Summer) and
// one Down.
const scheme_case scheme_cases[] = {
    {dos_key::alt_e, scheme_default1, 28, 22, 2, 0},
    {dos_key::alt_a, scheme_default2, 28, 23, 2, 1},
    {dos_key::alt_s, scheme_spring, 44, 22, 3, 0},
    {dos_key::alt_m, scheme_summer, 56, 22, 4, 0},
    {dos_key::alt_f, scheme_fall, 44, 23, 3, 1},
    {dos_key::alt_w, scheme_winter, 56, 23, 4, 1},
};

class editor_keys : public program_test {
  protected:
    sample_host host;

    void open_editor() {
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        ASSERT_TRUE(start_editor());
        // 80 x 25 cells of two bytes make 4000: the character at even offsets, the attribute at
        // odd ones. The pattern is laid down after the start, so a test can tell when this screen
        // has been put back.
        for (int i = 0; i < 4000; ++i)
            user_screen()[i] = static_cast<uint8_t>(i % 2 ? 0x2A : 'q');
    }

    // Reads the file anew on each call, so it sees what is on disk and not the editor's memory.
    // The file must reach to the end of the region's record.
    region_record host_record(int region) {
        std::vector<uint8_t> bytes = read_file(scratch.file("VUDIDU.EXE"));
        region_record r{};
        std::memcpy(r.data(), bytes.data() + host.record_at(region), record_size);
        return r;
    }

    // Runs the key loop on the keys; the status it ends with.
    int run(const std::vector<int>& keys) {
        script_keys(keys);
        return status_of(run_editor_loop);
    }

    // A checked box holds 14 and an unchecked one 15, and just one may be checked. The cursor must
    // also be back on the first grid field: row 1, left column 1 is screen cell (33, 7), where the
    // left marker stands.
    void expect_scheme_applied(const scheme_case& c) {
        EXPECT_EQ(current_record(), scheme(c.s));
        for (int s = 0; s < scheme_count; ++s)
            EXPECT_EQ(*scheme_state(s), s == c.s ? 14 : 15);
        EXPECT_EQ(scheme_checked(), 1);
        for (const scheme_case& other : scheme_cases)
            EXPECT_EQ(con::at(other.mark_x, other.mark_y).ch, other.s == c.s ? 0xFB : ' ');
        EXPECT_EQ(cur().row, 1);
        EXPECT_EQ(cur().left, 1);
        EXPECT_EQ(con::screen().win_left, 33);
        EXPECT_EQ(con::at(33, 7).ch, 0x10);
    }
};

TEST_F(editor_keys, SchemeKeysApplyFromAnywhere) {
    open_editor();
    for (const scheme_case& c : scheme_cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        dispatch_key(ed(), c.key);
        expect_scheme_applied(c);
        // Again from the lower area.
        dispatch_key(ed(), 9);
        dispatch_key(ed(), 77);
        // Another scheme goes in between, Default #1 (18) for Winter's own key and Winter (17) for
        // the others, so that the last press has something to change.
        dispatch_key(ed(), c.key == 17 ? 18 : 17);
        dispatch_key(ed(), c.key);
        expect_scheme_applied(c);
    }
}

TEST_F(editor_keys, SpaceOnASchemeBoxAppliesItEvenWhenChecked) {
    open_editor();
    for (const scheme_case& c : scheme_cases)
        for (int twice = 0; twice < 2; ++twice) {
            SCOPED_TRACE(testing::Message() << "scheme " << c.s << " pass " << twice);
            dispatch_key(ed(), 80); // a change, undone by the scheme
            // Tab reaches OK because each pass begins in the grid, where the scheme applied before
            // it left the cursor. The Right and Down counts hold only from there.
            dispatch_key(ed(), 9);
            for (int i = 0; i < c.rights; ++i)
                dispatch_key(ed(), 77);
            for (int i = 0; i < c.downs; ++i)
                dispatch_key(ed(), 80);
            dispatch_key(ed(), 32);
            expect_scheme_applied(c);
        }
}

TEST_F(editor_keys, SpaceAndEnterDoNothingWhereTheyDoNotApply) {
    open_editor();
    std::string before;
    // Collects characters only, row by row; attributes are left out.
    auto snapshot = [] {
        std::string s;
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x)
                s += static_cast<char>(con::at(x, y).ch);
        return s;
    };
    before = snapshot();
    dispatch_key(ed(), 32);
    dispatch_key(ed(), 13);
    EXPECT_EQ(snapshot(), before);
    dispatch_key(ed(), 9);
    before = snapshot();
    dispatch_key(ed(), 32); // on OK
    dispatch_key(ed(), 77);
    dispatch_key(ed(), 32); // on Cancel
    dispatch_key(ed(), 77);
    dispatch_key(ed(), 13); // on Default #1
    EXPECT_EQ(box(ctl::def1), 14);
    // Applying a scheme would have moved the cursor to row 1, so row 12 shows that Enter did not
    // act on the box.
    EXPECT_EQ(cur().row, 12);
}

TEST_F(editor_keys, OkWritesTheRegionAndEndsWithZero) {
    // Ctrl-Enter/Ctrl-J, Alt-O, its twin Ctrl-X, Enter on OK.
    const std::vector<std::vector<int>> ways = {{10}, {24}, {'X' - 64}, {9, 13}};
    // Ctrl-X is 88 - 64 = 24, the same byte as Alt-O. Each way ends the program, so every round
    // starts from a reset state and a new sample host.
    for (const auto& keys : ways) {
        reset_run();
        catch_program_end();
        open_editor();
        for (int change : {73, 80, 71})
            dispatch_key(ed(), change);
        // Taken before the run, to hold the colours as they were when OK was given.
        region_record edited = current_record();
        testing::internal::CaptureStdout();
        int status = run(keys);
        std::string out = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(testing::Message() << "first key " << keys[0]);
        EXPECT_EQ(status, 0);
        // Region 2 is Color1, the one the editor opens on.
        EXPECT_EQ(host_record(2), edited);
        EXPECT_NE(out.find("Writing changes to VUDIDU.EXE.  Please wait...\n"), std::string::npos);
        EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
        EXPECT_EQ(con::screen().cursor_type, 2);
    }
}

TEST_F(editor_keys, EscAltCAndCancelLeaveWithoutWriting) {
    // The full stop is byte 46, the same as Alt-C; the last way is Tab to OK, Right to Cancel,
    // Enter.
    const std::vector<std::vector<int>> ways = {{27}, {46}, {'.'}, {9, 77, 13}};
    for (const auto& keys : ways) {
        reset_run();
        catch_program_end();
        open_editor();
        dispatch_key(ed(), 73);
        // Read after the colour change, so equal bytes later mean the change stayed in memory.
        auto bytes_before = read_file(scratch.file("VUDIDU.EXE"));
        int status = run(keys);
        SCOPED_TRACE(testing::Message() << "first key " << keys[0]);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_file(scratch.file("VUDIDU.EXE")), bytes_before);
        // The user's screen is back, with the normal cursor at the bottom left.
        EXPECT_EQ(con::at(1, 1).ch, 'q');
        // With cell (1, 1) this checks both ends of the saved screen: the last attribute is byte
        // 3999, an odd offset, hence 0x2A.
        EXPECT_EQ(con::at(80, 25).attr, 0x2A);
        const con::model& m = con::screen();
        EXPECT_EQ(m.cursor_type, 2);
        EXPECT_EQ(m.win_left, 1);
        EXPECT_EQ(m.win_bottom, 25);
        EXPECT_EQ(m.cur_x, 1);
        EXPECT_EQ(m.cur_y, 25);
        EXPECT_EQ(m.attr, 0x07);
    }
}

TEST_F(editor_keys, ExitFromTheCommandLineLeavesTheScreenAlone) {
    open_editor();
    sess().command_line = true;
    // cells counts from 0 by row and column, con::at from 1 by x and y, so this is cell (5, 5).
    // Putting the user's screen back would replace the Z with q.
    con::screen().cells[4][4].ch = 'Z';
    EXPECT_THROW(exit_qm(), program_ended);
    EXPECT_EQ(con::at(5, 5).ch, 'Z');
}

} // namespace
