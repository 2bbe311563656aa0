// The seven help pages. Each page is a list of texts drawn in order; a text
// with row 0 follows the one before it on the same row.
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/vga.h"
#include "help/help.h"

namespace {

using namespace vga; // the viewer's background is cyan

// One run of text in a single pair of colours. A sentence that changes colour is split into
// several runs, the later ones with row 0, so the blanks at the joins have to be part of the
// texts.
struct help_text {
    // With row 0 the column is never read; the lists write 0 for it as well.
    int row, col; // in the viewer's window; row 0: right after the previous text
    int colour;
    std::string text;
    // The default lets an entry stop after its text; only the background samples give a fifth
    // value.
    int back = cyan;
};
using help_page = std::vector<help_text>;

// A heading's underline: upper half blocks, one under each letter.
std::string bar(int length) {
    // Parentheses matter: braces would be taken as a list of characters instead of a count and a
    // character. The length is typed by hand at the call, so a changed heading needs a new number:
    // "COMMAND LINE OPTIONS" is 7 + 1 + 4 + 1 + 7 = 20.
    return std::string(length, '\xDF');
}

// Relies on the console cursor between texts: cputs leaves it after the last character, and a text
// with row 0 starts there. On the first page the 25 characters from column 10 of row 13 end in
// column 34, so the example in brackets begins in column 35. Reordering a list therefore changes
// its layout.
void draw(const help_page& texts) {
    for (const help_text& t : texts) {
        if (t.row != 0) con::gotoxy(t.col, t.row);
        // Both colours are set for every text, so a sample's background does not carry over to the
        // text after it.
        con::textcolor(t.colour);
        con::textbackground(t.back);
        con::cputs(t.text.c_str());
    }
}

// Row 23, under the frame; the direction that leads nowhere is greyed out.
void hint(int up_colour, int down_colour) {
    // Only foregrounds are chosen in this function; the background is the one current at the call.
    con::textcolor(black);
    con::cputs("Press ESC to exit     "); // where the frame left the cursor: column 2
    // "Page Up" takes columns 52 to 58, and the four blanks with "Page Down" take 59 to 71. Both
    // are written whatever their colours, so greying one out does not shift the other.
    con::gotoxy(52, 23);
    con::textcolor(up_colour);
    con::cputs("Page Up");
    con::textcolor(down_colour);
    con::cputs("    Page Down");
}

// Lets generated samples stand in the middle of a page, which a plain braced list of texts cannot
// do. The parts are copied in the order given, and that order decides where texts with row 0 land.
help_page join(std::initializer_list<help_page> parts) {
    help_page all;
    for (const help_page& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The eight backgrounds as white-on-colour blanks.
help_page background_samples() {
    // These continue the row of the text before them: "choose from:  " fills columns 14 to 27 of
    // row 8, so the eight samples, two columns each, take 28 to 43.
    help_page samples;
    for (int back = 0; back < 8; ++back)
        samples.push_back({0, 0, white, "  ", back});
    return samples;
}

// The sixteen foregrounds as pairs of full blocks.
help_page foreground_samples() {
    // A full block covers its cell, so the colour seen is the foreground and the background can
    // stay at its default. After the 14 characters in row 15, the sixteen pairs run from column 28
    // to 59.
    help_page samples;
    for (int fore = 0; fore < 16; ++fore)
        samples.push_back({0, 0, fore, "\xDB\xDB"});
    return samples;
}

// The setting names are padded on the left to eight characters, so from column 10 each description
// starts in column 18 with its own blank.
const help_page introduction = {
    {3, 23, black, "INTRODUCTION TO COLOR EDITOR"},
    {4, 23, black, bar(28)},
    {5, 10, white, "The Quivon Marshgale Color Editor allows you to change"},
    {6, 10, white, "colors in Quivon Marshgale.  It does this by patching"},
    {7, 10, white, "values into the file VUDIDU.EXE.  If you have an anti-virus"},
    {8, 10, white, "program that checks for unknown viruses, you might get a"},
    {9, 10, white, "warning about VUDIDU.EXE.  "},
    {11, 10, white, "The Quivon Marshgale Color Editor comes with the 6 default"},
    {12, 10, white, "settings below, which can be selected with the checkboxes,"},
    {13, 10, white, "or from the command line."},
    {0, 0, black, "(ex: DOVARIZ SPRING)"},
    {15, 10, black, "DEFAULT1"},
    {0, 0, white, " The Color1 setting that comes with QM."},
    {16, 10, black, "DEFAULT2"},
    {0, 0, white, " The Color2 setting that comes with QM."},
    {17, 10, black, "  SPRING"},
    {0, 0, white, " Bright springtime colors to light up your screen."},
    {18, 10, black, "  SUMMER"},
    {0, 0, white, " Aqua and purple splashed on your screen."},
    {19, 10, black, "    FALL"},
    {0, 0, white, " These colors look like the trees in Boston in Fall."},
    {20, 10, black, "  WINTER"},
    {0, 0, white, " Holiday colors dance on your screen."},
};

// The first four names are seven wide and their descriptions open with a blank; the last three are
// eight wide and need none. Both ways the words start in column 19, where the continuation lines
// start too.
const help_page selection_titles = {
    {3, 29, black, "SELECTION TITLES"},
    {4, 29, black, bar(16)},
    {5, 11, black, "NORMAL "},
    {0, 0, white, " This will change the colors for items not"},
    {6, 19, white, "selected or highlighted."},
    {8, 11, black, "INVERSE"},
    {0, 0, white, " This will change the colors for items"},
    {9, 19, white, "highlighted by not selected."},
    {11, 11, black, "TAGGED "},
    {0, 0, white, " This will change the colors for items"},
    {12, 19, white, "selected, but not highlighted."},
    {14, 11, black, "INV/TAG"},
    {0, 0, white, " This will change the colors for items"},
    {15, 19, white, "selected and hightlighted."},
    {17, 11, black, "   QMD  "},
    {0, 0, white, "QMD tree view.    (as accessed by "},
    {0, 0, black, "Alt-F10"},
    {0, 0, white, ")"},
    {18, 11, black, "    FF  "},
    {0, 0, white, "Find File screen. (as accessed by "},
    {0, 0, black, "Alt-F7"},
    {0, 0, white, ")"},
    {19, 11, black, "Config  "},
    {0, 0, white, "Configure screen."},
};

const help_page color_selections = {
    {3, 29, black, "COLOR SELECTIONS"},
    {4, 29, black, bar(16)},
    {6, 6, white, "Quivon Marshgale 4.0 has four color regions labeled B&W"},
    {7, 6, white, "(Black and White), Laptop, Color1 and Color2.  Quivon "},
    {8, 6, white, "Marshgale 3.0 has three regions.  (B&W, Laptop and Color)"},
    {9, 6, white, "You can change the colors in all of these regions with The"},
    {10, 6, white, "Quivon Marshgale Color Editor by selecting them from the"},
    {11, 6, white, "checkboxes listed on the bottom right of the user screen."},
    {13, 6, white, "To bring up these different color regions from within The"},
    {14, 6, white, "Quivon Marshgale, simply select them from the Configure Box."},
    {16, 30, black, "PREVIEW SCREEN"},
    {17, 30, black, bar(14)},
    {19, 6, white, "Pressing "},
    {0, 0, black, "F2"},
    {0, 0, white, " will put you into the preview screen, letting you"},
    {20, 6, white, "instantly see the color changes that will be made."},
};

// Each key name is padded to 13 characters, so from column 6 the descriptions all start in column
// 19.
const help_page quick_reference = {
    {3, 22, black, "QUICK REFERENCE KEY ASSIGNMENTS"},
    {4, 22, black, bar(31)},
    {6, 6, black, "       HOME  "},
    {0, 0, white, "Changes background colors forward one color."},
    {7, 6, black, "        END  "},
    {0, 0, white, "Changes background colors backward one color."},
    {8, 6, black, "    PAGE UP  "},
    {0, 0, white, "Changes foreground colors up one color."},
    {9, 6, black, "  PAGE DOWN  "},
    {0, 0, white, "Changes foreground colors down one color."},
    {10, 6, black, " CTRL-ENTER  "},
    {0, 0, white, "Selects OK button from anywhere"},
    {11, 6, black, "      ENTER  "},
    {0, 0, white, "Selects highlighted buttons."},
    {12, 6, black, "  SPACE BAR  "},
    {0, 0, white, "Toggles checkboxes when highlighted."},
    {13, 6, black, "        ESC  "},
    {0, 0, white, "Exits without saving"},
    {14, 6, black, "        TAB  "},
    {0, 0, white, "Jumps between buttons and color fields."},
    {16, 12, white, "Use the "},
    {0, 0, black, "ARROW KEYS"},
    {0, 0, white, " to navigate around the screen,"},
    {17, 12, white, "and the "},
    {0, 0, black, "ALT"},
    {0, 0, white, " key combination for the "},
    {0, 0, black, "HOT KEYS"},
    {0, 0, white, "."},
};

// Key names are 12 wide from column 2, which puts the descriptions in column 14, level with the
// continuation lines. Each sample list has to come directly after its "choose from:" text, as it
// has no position of its own.
const help_page colour_keys = join({
    {
        {3, 18, black, "DETAILED DESCRIPTION OF KEY ASSIGNMENTS"},
        {4, 18, black, bar(39)},
        {6, 2, black, "       HOME "},
        {0, 0, white, "Use the HOME key to change background colors forward"},
        {7, 14, white, "one color.  There are 8 possible colors that you can"},
        {8, 14, white, "choose from:  "},
    },
    background_samples(),
    {
        {10, 2, black, "        END "},
        {0, 0, white, "Use the END key to change background colors backward"},
        {11, 14, white, "one color."},
        {13, 2, black, "    PAGE UP "},
        {0, 0, white, "Use the PAGE UP key to change foreground colors forward"},
        {14, 14, white, "one color.  There are 16 possible colors that you can"},
        {15, 14, white, "choose from:  "},
    },
    foreground_samples(),
    {
        {17, 2, black, "  PAGE DOWN "},
        {0, 0, white, "Use the PAGE DOWN key to change foreground color backward"},
        {18, 14, white, "one color."},
    },
});

// Uses the same columns as the page before it: names from 2, descriptions from 14. A description
// has 58 columns, 14 to 71, before it reaches the frame's right edge.
const help_page other_keys = {
    {3, 18, black, "DETAILED DESCRIPTION OF KEY ASSIGNMENTS"},
    {4, 18, black, bar(39)},
    {5, 2, black, " CTRL ENTER "},
    {0, 0, white, "Use the CTRL ENTER key combination to select the Ok"},
    {6, 14, white, "button from anywhere on the program screen.  Pressing"},
    {7, 14, white, "this key combination will save the color selections"},
    {8, 14, white, "and exit the program."},
    {10, 2, black, "      ENTER "},
    {0, 0, white, "Use the ENTER key to select either the Ok or Cancel"},
    {11, 14, white, "buttons.  You have to be highlighting these buttons"},
    {12, 14, white, "when pressing the ENTER key."},
    {14, 2, black, "  SPACE BAR "},
    {0, 0, white, "Use the SPACE BAR to toggle the settings in the "},
    {15, 14, white, "pre-defined color checkboxes."},
    {17, 2, black, "        ESC "},
    {0, 0, white, "The ESC key to exit without saving the color settings."},
    {19, 2, black, "        TAB "},
    {0, 0, white, "Use TAB to jump from the editor box to the OK button."},
    {20, 14, white, "Pressing TAB again will return to the Editor box."},
};

// Row 10's description is one column too long for the frame: its last letter
// takes the place of the right edge.
const help_page command_line_options = {
    {3, 28, black, "COMMAND LINE OPTIONS"},
    {4, 28, black, bar(20)},
    {5, 11, black, "Usage:  DOVARIZ [color] [noback] [restore] [?]"},
    {7, 6, black, "  [color] :  "},
    {0, 0, white, "Enter pre-defined color settings, which are:"},
    {8, 19, white, "default1, default2, spring, summer, winter, fall"},
    {10, 6, black, " [region] :  "},
    {0, 0, white, "Select one of the following Color Region that you want"},
    {11, 19, white, "to initially edit:  B&W, Laptop, Color1 and Color2."},
    {13, 6, black, " [noback] :  "},
    {0, 0, white, "A backup copy of VUDIDU.EXE will not be created"},
    {14, 6, black, "[restore] :  "},
    {0, 0, white, "Restores previously saved colors, which is useful"},
    {15, 19, white, "if you re-install or upgrade Quivon Marshgale"},
    {16, 19, white, "pre-defined color checkboxes."},
    {18, 6, black, "      [?] :  "},
    {0, 0, white, "This gives you the help screen"},
    {19, 3, black, bar(67)},
    {20, 5, black, ""},
    {21, 17, black, "Written by the DOVARIZ project"},
};

void show(const help_page& texts, int up_colour, int down_colour) {
    // The hint comes first because its opening text is written at the cursor's current position,
    // which drawing the page would move.
    hint(up_colour, down_colour);
    draw(texts);
}

} // namespace

// Draws over what is in the window without clearing it, and expects the cursor where
// draw_help_frame leaves it, so the frame has to be drawn before each page.
void show_help_page(int page) {
    // Each page with the colours of "Page Up" and "Page Down": grey where
    // there is no page to turn to.
    static const struct {
        // A reference, so the table copies no page; the page lists are at namespace scope and
        // outlive every call.
        const help_page& texts;
        int up_colour, down_colour;
    } pages[] = {
        {introduction, light_grey, black},
        {selection_titles, black, black},
        {color_selections, black, black},
        {quick_reference, black, black},
        {colour_keys, black, black},
        {other_keys, black, black},
        {command_line_options, black, light_grey},
    };
    // Taken from the table's size, 7 - 1 = 6 here, so a page added to the table moves the limit by
    // itself.
    constexpr int last = static_cast<int>(std::size(pages)) - 1;
    // The last page is reached through the fallback: 6 is not below 6, so it gets entry 6 just as
    // -1 or 7 would, and no number indexes outside the table.
    const auto& p = pages[page >= 0 && page < last ? page : last];
    show(p.texts, p.up_colour, p.down_colour);
}
