// Which terminal types the editor takes: the judgement from the capabilities.
#include <gtest/gtest.h>

#include "console/term_check.h"

namespace {

// Hands literal values to the two judgements of a terminal type, so no terminal is opened. One
// reads key-and-glyph pairs from a string; the other returns a message, empty when the type is
// accepted.
TEST(terminal_check, BoxGlyphsNeedEveryCornerAndLine) {
    EXPECT_TRUE(con::has_box_glyphs("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~")); // vt100
    EXPECT_TRUE(con::has_box_glyphs("lAqBkCxDjEmF")) << "any glyphs the terminal uses for them";
    EXPECT_FALSE(con::has_box_glyphs("+h.k0affggolpnqprrss")) << "vt52: no corners";
    // Read in pairs this maps l to q, k to x and j to m, so q, x and m have no glyph.
    EXPECT_FALSE(con::has_box_glyphs("lqkxjm")) << "a glyph without its pair is not mapped";
    EXPECT_FALSE(con::has_box_glyphs(""));
    EXPECT_FALSE(con::has_box_glyphs(nullptr));
}

TEST(terminal_check, CursorAddressingAndColoursOrLineDrawingAreNeeded) {
    struct case_ {
        con::terminal_features f;
        bool refused;
    } cases[] = {
        {{true, 256, true}, false}, {{true, 8, false}, false},  {{true, 0, true}, false},
        {{true, 0, false}, true},   {{false, 256, true}, true}, {{false, 0, false}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!con::terminal_refusal("t", c.f).empty(), c.refused)
            << c.f.cursor_addressing << " " << c.f.colours << " " << c.f.line_drawing;
    // All three capabilities are missing here, yet the message names the cursor alone.
    EXPECT_EQ(con::terminal_refusal("dumb", {false, 0, false}),
              "dovariz: the terminal type \"dumb\" cannot place the cursor; the editor needs one "
              "that can.\n");
}

} // namespace
