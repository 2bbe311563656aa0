// The judgement of a terminal type from its capabilities. <term.h> names
// every capability as a macro, so it stays in this file.
#include "console/term_check.h"

#include "console/console.h"
#include "console/shown_text.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace con {

// Needs all four corners (l, k, j, m) and both lines (q, x); one missing glyph is enough for
// false.
bool has_box_glyphs(const char* acsc) {
    if (!acsc) return false;
    const size_t n = std::strlen(acsc);
    for (char glyph : {'l', 'k', 'j', 'm', 'q', 'x'}) {
        bool mapped = false;
        // The string is pairs of a glyph's name and the terminal's own character for it, so only
        // even positions are compared. In "lqxx" l and x are mapped, while q is just what l is
        // drawn with. An odd last byte has no partner and is skipped.
        for (size_t i = 0; i + 1 < n; i += 2)
            mapped = mapped || acsc[i] == glyph;
        if (!mapped) return false;
    }
    return true;
}

// The type goes into the message as given, so the caller passes it through shown_text first.
std::string terminal_refusal(const std::string& term, const terminal_features& f) {
    const std::string type = "dovariz: the terminal type \"" + term + "\"";
    if (!f.cursor_addressing)
        return type + " cannot place the cursor; the editor needs one that can.\n";
    if (f.colours <= 0 && !f.line_drawing)
        return type + " has neither colors nor line-drawing characters; the editor needs one or "
                      "the other.\n";
    return "";
}

namespace {

// What works without the editor, so that a user who only wants a scheme
// written knows that the terminal does not matter for it.
const char* const without_terminal = " The scheme keywords, restore and the verbs (show, export, "
                                     "import, undo, history) need no terminal.\n";

std::string more(int missing, const char* one, const char* many) {
    return std::to_string(missing) + " " + (missing == 1 ? one : many);
}

} // namespace

std::string unknown_terminal_refusal(const char* term) {
    if (!term || !*term)
        return std::string("dovariz: TERM is not set, so the editor cannot tell what the terminal "
                           "is; set it, e.g. TERM=xterm-256color dovariz.") +
               without_terminal;
    return "dovariz: the terminal type \"" + shown_text(term) +
           "\" (TERM) is not known here; set TERM to one that is, e.g. TERM=xterm-256color "
           "dovariz." +
           without_terminal;
}

// For 70 x 20 against 80 x 25 the brackets read "10 columns wider, 5 rows taller"; at least one
// side must be short, or they stay empty.
std::string size_refusal(int cols, int rows) {
    std::string larger;
    if (cols < screen_cols) larger = more(screen_cols - cols, "column wider", "columns wider");
    if (rows < screen_rows)
        larger +=
            (larger.empty() ? "" : ", ") + more(screen_rows - rows, "row taller", "rows taller");
    return "dovariz: the terminal is " + std::to_string(cols) + " x " + std::to_string(rows) +
           "; make the window at least " + std::to_string(screen_cols) + " x " +
           std::to_string(screen_rows) + " (" + larger + ") for the editor.\n";
}

namespace {

const char* string_capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    // tigetstr gives -1 for a name that is not a string capability and null for an absent one;
    // both become null here.
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

} // namespace

std::string refusal_of_terminal_type() {
    int error = 0;
    // With an error pointer setupterm returns on failure instead of printing and exiting.
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return "";
    terminal_features f;
    f.cursor_addressing = string_capability("cup") != nullptr;
    const int colours = tigetnum(const_cast<char*>("colors"));
    // A count without a string that sets the foreground leaves colours at 0, as does a negative
    // answer from tigetnum.
    if (colours > 0 && (string_capability("setaf") || string_capability("setf")))
        f.colours = colours;
    f.line_drawing = has_box_glyphs(string_capability("acsc"));
    // Only after the last lookup, since the capability strings belong to this entry.
    del_curterm(cur_term);
    const char* term = std::getenv("TERM");
    return terminal_refusal(shown_text(term ? term : ""), f);
}

} // namespace con
