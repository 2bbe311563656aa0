// The entry point, the keyword table and the usage text.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/failure_causes.h"
#include "app/mistakes.h"
#include "app/verbs.h"
#include "colour/colour.h"
#include "colour/region.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"
#include "colour/words.h"
#include "console/console.h"
#include "console/terminal.h"
#include "dos/dos.h"
#include "editor/editor.h"
#include "editor/windows.h"
#include "formats/saved_check.h"
#include "help/help.h"
#include "host/block_write.h"
#include "host/host.h"
#include "host/written.h"

namespace {

const char* const lockout_failure = "Nothing written: black on black for Dialog Boxes, Inverse "
                                    "would lock DOVARIZ out.\n";

// Takes the terminal and runs the editor; returns only when the terminal was refused.
int run_editor(program& p, bool mark_scheme) {
    if (open_terminal() != 0) return 1;
    editor ed = editor_of(p);
    init_screen(ed);
    if (mark_scheme) mark_matching_scheme(ed);
    act_on(p, navigate(ed));
}

void save_user_screen(program& p) {
    screen_window();
    con::gettext(1, 1, con::screen_cols, con::screen_rows, p.user_screen);
}

// Reads the region to be edited; false (the failure printed) when it cannot be.
bool read_colours(program& p) {
    if (!failed(read_edited_region(p.host, p.s, p.as_read, p.now))) return true;
    clear_screen();
    print_text(region_unreadable_line);
    explain_read_failure(p.host);
    report_notes(p.host); // the step that failed, and what a leftover write left
    return false;
}

// The region keywords and "NOBACK".
int open_editor(program& p) {
    save_user_screen(p);
    if (!read_colours(p)) return 1;
    return run_editor(p, false);
}

// "RESTORE": silent when the saved colours are back in the host; otherwise
// one line saying why not, and the status of what the host holds.
int restore_keyword(program& p) {
    p.host.hold.hold_until_exit();
    restore_report report;
    const write_report written = restore_changes(p.host, report);
    if (!failed(written.result)) {
        if (report.unchanged)
            print_text("VUDIDU.EXE already holds the saved colours of DOVARIZ.CLR; nothing was "
                       "written.\n");
        else
            report_written(p.host.written, "saved colours", "from DOVARIZ.CLR");
        report_write(p.host, written); // a step after the restore that failed says so
        return write_status(written);
    }
    std::string why = report.refused ? report.refused : saved_fault_text(report.verdict);
    if (!why.empty()) {
        print_text(why.c_str());
        report_write(p.host, written); // the cause, when there is one
    } else if (report_write(p.host, written)) {
        // The transaction's own line said it.
    } else if (report.verdict.fault == saved_fault::not_checked) {
        // The host or its colour table is not there.
        print_text(region_unreadable_line);
        explain_read_failure(p.host);
    } else {
        print_text(write_failed_line);
    }
    return write_status(written);
}

// What a command line that follows the conventions asks for, on standard
// output: 0, or 1 after a line on standard error when it could not be written.
int unwritten(const char* what) {
    print_problem(std::string("dovariz: ") + what +
                  " could not be written: " + std::strerror(errno) + ".");
    return 1;
}

int usage_asked_for() {
    return print_usage(stdout) ? 0 : unwritten("the usage text");
}

int print_version() {
    std::printf("dovariz %s\n", qmeversion);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : unwritten("the version");
}

} // namespace

editor editor_of(program& p) {
    return editor{p.s, p.now, p.as_read, p.host, p.editing};
}

void current_path(program& p) {
    p.disk = p.host.files.getdisk();
    std::string dir;
    // A directory that is not known, or that DOS cannot name, is not
    // remembered: going back to another one in its place would be wrong.
    if (p.host.files.getcurdir(0, dir) != 0) {
        p.path.clear();
        return;
    }
    p.path = "\\" + dir;
}

void set_path(const program& p) {
    p.host.files.setdisk(p.disk);
    if (p.path.empty()) return;
    // Still there (the host was found here): nothing to go back to, and the
    // name need not be looked up again.
    std::string dir;
    if (p.host.files.getdisk() == p.disk && p.host.files.getcurdir(0, dir) == 0 &&
        "\\" + dir == p.path)
        return;
    p.host.files.chdir(p.path.c_str());
}

bool print_usage(std::FILE* stream) {
    clear_screen();
    static const char* const usage[] = {
        "\n\n",
        "Usage:  DOVARIZ [color] [region] [noback] [restore] [?]\n\n",
        "[color]   : Enter predefined color setting, which are:\n",
        "            Default1, Default2, Spring, Summer, Fall, Winter\n\n",
        "[region]  : Select the color region you want to come up when \n",
        "            you enter QM Color Editor from the following\n",
        "            B&W, Laptop, Color1, Color2\n\n",
        "[noback]  : Does not backup VUDIDU.EXE when making changes\n\n",
        "[restore] : Restores previously saved colors\n\n",
        "[?]       : This screen\n",
        "\n",
        "show [region]  : Shows a region's colours and how readable they are\n",
        "export file    : Saves all colours in a scheme file (- for standard output)\n",
        "import file    : Writes a scheme file's colours into VUDIDU.EXE (- for input)\n",
        "undo           : Puts back the colours as they were before the last write\n",
        "history        : Lists the colours written so far, newest first\n",
        "shot [screen] file : Draws a screen as a picture (.png, .svg, .html)\n",
        "schemes        : Lists the gallery's schemes and the built-in ones\n",
        "gallery dir    : Writes a page with pictures of every gallery scheme\n",
        "--help, -h     : This text, on standard output\n",
        "--version      : Prints the version of DOVARIZ\n",
    };
    for (const char* line : usage)
        std::fputs(line, stream);
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

int act_on_keyword(program& p, char** argv) {
    clear_screen();
    char* word = argv[1];
    const std::string typed = word; // as the user wrote it, for a mistake line
    for (char* c = word; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');

    if (const int scheme = scheme_of_name(word, scheme_spelling::keyword); scheme >= 0) {
        // Written into Color1 without a screen.
        p.s.command_line = true;
        assign_scheme(scheme, p.now);
        write_and_end(p);
    }

    if (std::strcmp(word, restore_word) == 0) return restore_keyword(p);

    if (std::optional<region> named = region_of_keyword(word)) {
        region r = *named;
        // A host without Color2 has no record for it: edit Color1 instead.
        // Its date tells, once a write that did not finish is put back.
        if (r == region::color2 && find_table(p.host).found() &&
            !has_color2(p.host.table.version()))
            r = region::color1;
        p.s.edited = r;
        p.s.display_name = facts_of(r).key_name;
        return open_editor(p);
    }

    if (std::strcmp(word, noback_word) == 0) {
        p.s.backup = write_mode::without_backup;
        return open_editor(p);
    }

    // "?" asks for the usage text; anything else is a mistake that a script
    // calling the program must be able to see.
    if (std::strcmp(word, "?") == 0) return usage_asked_for();
    explain_mistake({typed});
    print_usage(stderr);
    return usage_status;
}

int dovariz_main(int argc, char** argv, program& p) {
    p.s.backup = write_mode::with_backup;
    // The options every command-line program takes, alone.
    const std::string_view option = argc == 2 ? argv[1] : "";
    if (option == "--help" || option == "-h") return usage_asked_for();
    if (option == "--version") return print_version();
    if (int status = 0; run_verb(p, argc, argv, &status)) return status;
    if (argc == 1) {
        save_user_screen(p);
        current_path(p);
        if (!read_colours(p)) {
            set_path(p);
            return 1;
        }
        if (p.s.version == 2) {
            clear_screen();
            print_text(version_failure);
            explain_version_failure(p.host);
            set_path(p);
            return 1;
        }
        int status = run_editor(p, true);
        set_path(p);
        return status;
    }
    if (argc == 2) {
        current_path(p);
        int status = act_on_keyword(p, argv);
        set_path(p);
        return status;
    }
    explain_mistake(std::vector<std::string>(argv + 1, argv + argc));
    print_usage(stderr);
    return usage_status;
}

void write_and_end(program& p) {
    // Colours that would hide the colour table from every later run are never
    // written; the editor refuses them before it gets here.
    const region_record record = pack_record(p.now);
    if (p.s.command_line && hides_table(record.data(), p.s.edited))
        fatal_exit(p, lockout_failure, screen_back::cleared);
    restore_user_screen(p); // not on a command-line run
    if (p.s.backup == write_mode::with_backup) {
        clear_screen();
        print_text("Writing changes to VUDIDU.EXE.  Please wait...\n");
    }
    p.host.hold.hold_until_exit(); // the status and the lines below stay true until the end
    const write_report written =
        write_changes(p.host, p.s.edited, pack_record(p.now), p.s.backup,
                      p.s.command_line ? write_kind::keyword : write_kind::editor);
    clear_screen();
    if (failed(written.result))
        print_text(write_failed_line);
    else
        report_region_written(p.host.written, p.s.edited, record.data());
    // A host never found or never read says where it was looked for.
    if (!report_write(p.host, written) && failed(written.result) && written.outcome.cause.empty())
        explain_read_failure(p.host);
    if (!p.s.command_line) con::setcursortype(2);
    set_path(p);
    end_program(p, write_status(written));
}

void act_on(program& p, const editor_outcome& outcome) {
    switch (outcome.what) {
    case editor_outcome::kind::write:
        write_and_end(p);
    case editor_outcome::kind::leave: {
        restore_user_screen(p);
        // A write of the save dialog that left something undone still says so.
        const bool undone = report_editor_end(p);
        set_path(p);
        end_program(p, undone ? 2 : 0);
    }
    case editor_outcome::kind::end:
        restore_user_screen(p);
        report_editor_end(p);
        set_path(p);
        end_program(p, outcome.status);
    case editor_outcome::kind::fail:
        break;
    }
    fatal_exit(p, outcome.message, outcome.how, outcome.status);
}

bool report_write(host_store& store, const write_outcome* written) {
    con::term_close();
    const std::string kept = store.log.take_user_lines();
    std::fputs(kept.c_str(), stderr);
    // The write's lines first, then those the reads since added, each once;
    // the first cause noted is the one told.
    const write_outcome& since = store.last_write();
    std::vector<const char*> notes;
    if (written) notes = written->notes;
    for (const char* note : since.notes)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    for (const char* note : notes)
        std::fputs(note, stderr);
    const std::string& cause = written && !written->cause.empty() ? written->cause : since.cause;
    std::fputs(cause.c_str(), stderr);
    std::fflush(stderr);
    return !notes.empty();
}
