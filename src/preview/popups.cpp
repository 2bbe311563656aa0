// The pop-up scenes drawn over the panels: the Delete dialog box, the Delete
// File alert box, the help window, the user menu and the find-file screen.
#include "colour/colour.h"
#include "preview/glyphs.h"
#include "preview/preview.h"

namespace {

// These pairs point at members of colours and hold no colour numbers. The numbers are read from
// v.now at each draw, so the scenes below can be built once and still follow every edit.
constexpr colour_pair dialog_normal{&colours::dialog_back, &colours::dialog_fore};
constexpr colour_pair dialog_inv{&colours::dialog_back_inv, &colours::dialog_fore_inv};
constexpr colour_pair alert_normal{&colours::alert_back, &colours::alert_fore};
constexpr colour_pair alert_inv{&colours::alert_back_inv, &colours::alert_fore_inv};
constexpr colour_pair alert_tag{&colours::alert_back_tag, &colours::alert_fore_tag};
constexpr colour_pair help_normal{&colours::help_back, &colours::help_fore};
constexpr colour_pair help_inv{&colours::help_back_inv, &colours::help_fore_inv};
constexpr colour_pair help_tag{&colours::help_back_tag, &colours::help_fore_tag};
constexpr colour_pair history_normal{&colours::history_back, &colours::history_fore};
constexpr colour_pair history_inv{&colours::history_back_inv, &colours::history_fore_inv};
constexpr colour_pair qmd_normal{&colours::qmd_back, &colours::qmd_fore};
constexpr colour_pair qmd_inv{&colours::qmd_back_inv, &colours::qmd_fore_inv};
constexpr colour_pair funct_label_colours{&colours::funct_label_back, &colours::funct_label_fore};

// n must not be negative, because rep turns it into an unsigned length. The std::string result
// also lets glyph literals on either side be joined with +.
std::string sp(int n) {
    return rep(" ", n);
}

// Box columns 17-62, rows 7-16; texts from column 20.
const scene& dialog_scene() {
    // Built on the first call and kept, so the returned reference stays valid. Rows 7 and 16 have
    // no texts but must be listed, since only listed rows are filled from column 17 to 62. The
    // title row is 1 + 15 + 8 + 15 + 1 = 40 cells, columns 20-59, and the other framed rows match
    // it. Delete stands in columns 34-39 of row 14, and its span 33-40 takes in a blank on each
    // side.
    static const scene s{
        17,
        62,
        dialog_normal,
        {
            {7, {}},
            {8, {{20, G_DTL + rep(G_DH, 15) + " Delete " + rep(G_DH, 15) + G_DTR}}},
            {9, {{20, G_DV "          Do you wish to delete       " G_DV}}},
            {10, {{20, G_DV "               vudidu.exe             " G_DV}}},
            {11, {{20, G_DVL + rep(G_SH, 38) + G_DVR}}},
            {12, {{20, G_DV "       [ ] Include sub directories    " G_DV}}},
            {13, {{20, G_DVL + rep(G_SH, 38) + G_DVR}}},
            {14,
             {{20, G_DV "             Delete   Cancel          " G_DV}},
             {{33, 40, dialog_inv}}},
            {15, {{20, G_DBL + rep(G_DH, 38) + G_DBR}}},
            {16, {}},
        },
        {
            {8, 63, G_LEFT G_SV},
            {9, 63, "8" G_SV},
            {10, 63, "8" G_SV},
            {11, 63, "1" G_SV},
            {12, 63, G_SH G_SH},
            {13, 63, "se"},
            {14, 63, G_DH G_DH},
        }};
    return s;
}

// Box columns 18-62, rows 7-13; texts from column 21.
const scene& alert_scene() {
    // Spans are fixed columns, so a change of wording moves the text away from them. In row 9, 28
    // characters from column 22 on come before DELETED, which puts the word in 50-56. Skip stands
    // in 41-44 and its span adds a blank on each side. The last shadow entry lies on row 14, which
    // the scene does not list; its 24 cells reach from column 41 to 64, where the side shadow
    // ends.
    static const scene s{
        18,
        62,
        alert_normal,
        {
            {7, {}},
            {8, {{21, G_DTL + rep(G_DH, 12) + " Delete File " + rep(G_DH, 12) + G_DTR}}},
            {9, {{21, G_DV " The following file will be DELETED: " G_DV}}, {{50, 56, alert_tag}}},
            {10, {{21, G_DV "          D:\\QM\\vudidu.exe           " G_DV}}},
            {11, {{21, G_DV "    Delete   All   Skip   Cancel     " G_DV}}, {{40, 45, alert_inv}}},
            {12, {{21, G_DBL + rep(G_DH, 37) + G_DBR}}},
            {13, {}},
        },
        {
            {8, 63, G_LEFT G_SV},
            {9, 63, "8" G_SV},
            {10, 63, "8" G_SV},
            {11, 63, "1" G_SV},
            {12, 63, G_SH G_SH},
            {13, 63, "se"},
            {14, 41, G_DBL + rep(G_DH, 23)},
        }};
    return s;
}

// Box columns 8-74, rows 4-23, no margins and no shadow; column 74 of rows
// 7-20 is a scroll bar instead of the frame.
const scene& help_scene() {
    // The frame in column 8 and 21 blanks end in column 29, so the drawing in rows 13-18 starts in
    // column 30.
    const std::string diagram_frame = G_DV + sp(21);
    // Row 10 adds up to 66 cells before its last glyph, columns 8-73, which puts the scroll bar
    // cell in 74. Its corners stand in columns 36 and 47, and rows 11 and 12 repeat those columns.
    // In row 13 the C after a glyph is not drawn into the hex escape, because escapes are
    // converted before neighbouring literals are joined.
    static const scene s{
        8,
        74,
        help_normal,
        {
            {4, {{8, G_DTL + rep(G_DH, 29) + " Help " + rep(G_DH, 30) + G_DTR}}},
            {5, {{8, G_DV " Left/Right pull-down menus"}, {74, G_DV}}, {{10, 35, help_tag}}},
            {6, {{8, G_DVL + rep(G_SH, 65) + G_DVR}}},
            {7,
             {{8, G_DV "  The Left and Right menus allow you to change the left and"},
              {74, G_UP, help_inv}},
             {{15, 18, help_inv}, {24, 28, help_inv}}},
            {8, {{8, G_DV "  right panels."}, {74, G_DARK}}},
            {9, {{8, G_DV}, {74, G_LIGHT}}},
            {10,
             {{8, G_DV + sp(17) + "Left " + rep(G_SH, 5) + G_STR + sp(10) + G_STL + rep(G_SH, 7) +
                      " Right" + sp(13) + G_LIGHT}},
             {{26, 29, help_inv}, {56, 60, help_inv}}},
            {11, {{8, G_DV + sp(27) + G_SV + sp(10) + G_SV + sp(26) + G_LIGHT}}},
            {12, {{8, G_DV + sp(27) + G_DOWNTRI + sp(10) + G_DOWNTRI + sp(26) + G_LIGHT}}},
            {13,
             {{8, diagram_frame +
                      G_DTL G_DH G_DH " Tree " G_DH G_DH G_DTR G_DTL G_DH G_DH G_DH
                                      "C:\\" G_DH G_DH G_DH G_DTR +
                      sp(21) + G_LIGHT}},
             {{33, 38, help_inv}}},
            {14,
             {{8, diagram_frame + G_DV + sp(10) + G_DV G_DV + sp(9) + G_DV + sp(21) + G_LIGHT}}},
            {15,
             {{8, diagram_frame + G_DV + sp(10) + G_DV G_DV + sp(9) + G_DV + sp(21) + G_LIGHT}}},
            {16,
             {{8, diagram_frame + G_DVL + rep(G_SH, 10) + G_DVR G_DVL + rep(G_SH, 9) + G_DVR +
                      sp(21) + G_LIGHT}}},
            {17,
             {{8, diagram_frame + G_DBL + rep(G_DH, 10) + G_DBR G_DBL + rep(G_DH, 9) + G_DBR +
                      sp(21) + G_LIGHT}}},
            {18, {{8, diagram_frame + "C>_" + sp(41) + G_LIGHT}}},
            {19, {{8, G_DV}, {74, G_LIGHT}}},
            {20,
             {{8, G_DV "  The next few help screens describe each item in the Left and"},
              {74, G_DOWN, help_inv}}},
            {21, {{8, G_DVL + rep(G_SH, 65) + G_DVR}}},
            {22,
             {{8, G_DV "          [ Next ]   [ Previous ]   [ Index ]   [ Cancel ]       " G_DV}},
             {{19, 26, help_inv}}},
            {23, {{8, G_DBL + rep(G_DH, 65) + G_DBR}}},
        }};
    return s;
}

// Box columns 18-60, rows 7-14; texts from column 21, entries from 29.
const scene& usermenu_scene() {
    // The highlight of row 9 begins one blank before the entry and ends in 55, so column 56 keeps
    // the normal colours before the frame in 57. In row 11, 7 + 5 + 20 characters after the frame
    // put the arrow in column 54.
    static const scene s{
        18,
        60,
        history_normal,
        {
            {7, {}},
            {8, {{21, G_DTL + rep(G_DH, 9) + " User Menu (Main) " + rep(G_DH, 8) + G_DTR}}},
            {9, {{21, G_DV "       Tavrin Daily Organizer      " G_DV}}, {{28, 55, history_inv}}},
            {10, {{21, G_DV "       Tavrin Disk Tool            " G_DV}}},
            {11, {{21, G_DV "       Games" + sp(20) + G_RIGHT "  " G_DV}}},
            {12, {{21, G_DV + sp(35) + G_DV}}},
            {13, {{21, G_DBL + rep(G_DH, 35) + G_DBR}}},
            {14, {}},
        },
        {
            {8, 61, "IR"},
            {9, 61, "32"},
            {10, 61, "64"},
            {11, 61, "49"},
            {12, 61, G_SH G_SH},
            {13, 61, "2 "},
            {14, 61, G_DH G_DH},
        }};
    return s;
}

// Box columns 3-77, rows 3-22; texts from column 6; column 74 of rows 5-12
// is a scroll bar instead of the frame.
const scene& qmd_scene() {
    // Row 6 is placed piece by piece and row 7 as one string, yet both must give the same columns:
    // names from 16, sizes ending in 43, dates from 51, times from 65. The spans 8-72 also colour
    // the blanks of the fill, so rows 6, 15 and 18 show unbroken bars.
    static const scene s{
        3,
        77,
        qmd_normal,
        {
            {3, {}},
            {4, {{6, G_DTL + rep(G_DH, 28) + " Find File " + rep(G_DH, 28) + G_DTR}}},
            {5, {{6, G_DV " D:\\QM"}, {74, G_UP, qmd_inv}}},
            {6,
             {{6, G_DV " "},
              {16, "qm.exe"},
              {39, "3,358"},
              {51, "5-14-93"},
              {65, "3:22p"},
              {74, G_DARK}},
             {{8, 72, qmd_inv}}},
            {7,
             {{6, G_DV
               "         vudidu.exe           213,491       5-14-93       3:22p    " G_LIGHT}}},
            {8, {{6, G_DV}, {74, G_LIGHT}}},
            {9, {{6, G_DV}, {74, G_LIGHT}}},
            {10, {{6, G_DV}, {74, G_LIGHT}}},
            {11, {{6, G_DV}, {74, G_LIGHT}}},
            {12, {{6, G_DV}, {74, G_DOWN}}},
            {13, {{6, G_DVL + rep(G_SH, 67) + G_DVR}}},
            {14, {{6, G_DV " 2 files found."}, {74, G_DV}}},
            {15, {{6, G_DV " "}, {8, "qm*.exe"}, {74, G_DV}}, {{8, 72, qmd_inv}}},
            {16, {{6, G_DVL + rep(G_SH, 67) + G_DVR}}},
            {17, {{6, G_DV " Containing:"}, {74, G_DV}}},
            {18, {{6, G_DV " "}, {74, G_DV}}, {{8, 72, qmd_inv}}},
            {19, {{6, G_DVL + rep(G_SH, 67) + G_DVR}}},
            {20,
             {{6, G_DV "         Chdir   New search  Change drive   View   Quit FF         " G_DV}},
             {{14, 22, qmd_inv}}},
            {21, {{6, G_DBL + rep(G_DH, 67) + G_DBR}}},
            {22, {}},
        },
        {
            {4, 78, "9p"},
            {5, 78, "8p"},
            {6, 78, "8p"},
            {7, 78, "8p"},
            {8, 78, "8p"},
            {9, 78, "2p"},
            {10, 78, "2p"},
            {11, 78, "2p"},
            {12, 78, G_SH G_SH},
            {13, 78, "  "},
            {14, 78, G_DH G_DH},
        }};
    return s;
}

// The find-file screen's own function key bar: 1 Help, 3 View, 5 Copy,
// 6 Move, 8 Delete.
const scene& qmd_keys_scene() {
    // Left 0 turns the fill off, so the row from key_bar_row is all that is written. Moving a
    // label within the string moves it on the bar.
    static const scene s{
        0,
        0,
        funct_label_colours,
        {key_bar_row(
            " Help            View            Copy    Move            Delete                ")}};
    return s;
}

} // namespace

// get_highlight calls panels before this overlay. The scene writes only its own box and shadow, so
// the panels stay around it, and the same holds for the overlays below.
void dialogs(const preview_view& v) {
    draw_scene(dialog_scene(), v.now);
}
void alert(const preview_view& v) {
    draw_scene(alert_scene(), v.now);
}
void helps(const preview_view& v) {
    draw_scene(help_scene(), v.now);
}
void usermenu(const preview_view& v) {
    draw_scene(usermenu_scene(), v.now);
}
void qmd(const preview_view& v) {
    draw_scene(qmd_scene(), v.now);
    // The two scenes do not overlap: the window ends in row 22 and this bar is row 25, where it
    // goes over anything panels left.
    draw_scene(qmd_keys_scene(), v.now);
}
