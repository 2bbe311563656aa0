// The entry point, the keyword table and the usage text.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/failure_causes.h"
#include "app/verbs.h"
#include "app/written.h"
#include "colour/colour.h"
#include "colour/scheme_ops.h"
#include "console/console.h"
#include "console/terminal.h"
#include "dos/dos.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/lockout_note.h"
#include "editor/windows.h"
#include "host/block_write.h"
#include "host/host.h"
#include "host/saved_check.h"

namespace {

const char* const lockout_failure = "Nothing written: black on black for Dialog Boxes, Inverse "
                                    "would lock DOVARIZ out.\n";

// Takes the terminal and runs the editor; returns only when the terminal was refused.
int run_editor(bool mark_scheme) {
    if (open_terminal() != 0) return 1;
    init_screen();
    if (mark_scheme) get_def_colors();
    navigate();
}

void save_user_screen() {
    screen_window();
    con::gettext(1, 1, con::screen_cols, con::screen_rows, screen);
}

// The region keywords and "NOBACK".
int open_editor() {
    save_user_screen();
    declare();
    if (get_colors() != 0) {
        clear_screen();
        print_text(read_failure);
        explain_read_failure();
        report_write(); // the step that failed, and what a leftover write left
        return 1;
    }
    return run_editor(false);
}

void scheme_keyword(void (*apply)()) {
    command_line = 1;
    apply();
    okay();
}

// "RESTORE": silent when the saved colours are back in the host; otherwise
// one line saying why not, and the status of what the host holds.
int restore_keyword() {
    hold_until_exit();
    restore_verdict = {};
    int result = write_changes(2);
    if (result == 0) {
        report_written("saved colours", "from DOVARIZ.CLR");
        report_write(); // a step after the restore that failed says so
        return write_status(result);
    }
    std::string why = saved_fault_text(restore_verdict);
    if (!why.empty()) {
        print_text(why.c_str());
        report_write(); // the cause, when there is one
    } else if (report_write()) {
        // The transaction's own line said it.
    } else if (restore_verdict.fault == saved_fault::not_checked) {
        // The host or its colour table is not there.
        print_text(read_failure);
        explain_read_failure();
    } else {
        print_text(write_failure);
    }
    return write_status(result);
}

struct region_keyword {
    const char* word;
    int16_t flag;
};

} // namespace

void current_path() {
    disk = dos_getdisk();
    std::string dir;
    // A directory that is not known, or that DOS cannot name, is not
    // remembered: going back to another one in its place would be wrong.
    if (dos_getcurdir(0, dir) != 0) {
        path.clear();
        return;
    }
    path = "\\" + dir;
}

void set_path() {
    dos_setdisk(disk);
    if (!path.empty()) dos_chdir(path.c_str());
}

void get_help(std::FILE* stream) {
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
    };
    for (const char* line : usage)
        std::fputs(line, stream);
    std::fflush(stream);
}

int get_preset(char** argv) {
    clear_screen();
    char* word = argv[1];
    for (char* p = word; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');

    static const struct {
        const char* word;
        void (*apply)();
    } schemes[] = {{"SPRING", spring}, {"SUMMER", summer},     {"FALL", fall},
                   {"WINTER", winter}, {"DEFAULT1", default1}, {"DEFAULT2", default2}};
    for (const auto& scheme : schemes)
        if (std::strcmp(word, scheme.word) == 0) scheme_keyword(scheme.apply);

    if (std::strcmp(word, "RESTORE") == 0) return restore_keyword();

    static const region_keyword regions[] = {
        {"B&W", 1}, {"LAPTOP", 3}, {"COLOR1", 2}, {"COLOR2", 4}};
    for (const auto& region : regions)
        if (std::strcmp(word, region.word) == 0) {
            std::strcpy(color_type, region_of_flag(region.flag).key_name);
            color_flag = region.flag;
            // A host older than version 4 has no Color2 record: edit Color1 instead.
            if (color_flag == 4 && find_vudidu() == 0 && info.date <= 6689) {
                color_flag = 2;
                std::strcpy(color_type, region_of_flag(2).key_name);
            }
            return open_editor();
        }

    if (std::strcmp(word, "NOBACK") == 0) {
        mode = 0;
        return open_editor();
    }

    // "?" asks for the usage text; anything else is a mistake that a script
    // calling the program must be able to see.
    if (std::strcmp(word, "?") == 0) {
        get_help(stdout);
        return 0;
    }
    get_help(stderr);
    return usage_status;
}

int dovariz_main(int argc, char** argv) {
    mode = 1;
    if (int status = 0; run_verb(argc, argv, &status)) return status;
    if (argc == 1) {
        save_user_screen();
        current_path();
        declare();
        if (get_colors() != 0) {
            clear_screen();
            print_text(read_failure);
            explain_read_failure();
            report_write(); // the step that failed, and what a leftover write left
            set_path();
            return 1;
        }
        if (version == 2) {
            clear_screen();
            print_text(version_failure);
            explain_version_failure();
            set_path();
            return 1;
        }
        int status = run_editor(true);
        set_path();
        return status;
    }
    if (argc == 2) {
        current_path();
        int status = get_preset(argv);
        set_path();
        return status;
    }
    get_help(stderr);
    return usage_status;
}

void okay() {
    // Colours that would hide the colour table from every later run are never
    // written: the editor stays open to have them changed; a keyword ends.
    if (command_line == 0 && refuse_lockout(color_flag)) return;
    uint8_t record[record_size];
    convert_to_array(record);
    if (command_line != 0 && hides_table(record, color_flag))
        fatal_exit(lockout_failure, screen_back::cleared);
    restore_user_screen(); // not on a command-line run
    if (mode == 1) {
        clear_screen();
        print_text("Writing changes to VUDIDU.EXE.  Please wait...\n");
    }
    hold_until_exit(); // the status and the lines below stay true until the end
    int result = write_changes(static_cast<char>(mode),
                               command_line != 0 ? write_kind::keyword : write_kind::editor);
    clear_screen();
    if (result != 0)
        print_text(write_failure);
    else
        report_region_written(color_flag, record);
    report_write();
    if (command_line == 0) con::setcursortype(2);
    set_path();
    end_program(write_status(result));
}

bool report_write() {
    con::term_close();
    const std::string kept = take_user_lines();
    std::fputs(kept.c_str(), stderr);
    const write_outcome& outcome = last_write();
    for (const char* note : outcome.notes)
        std::fputs(note, stderr);
    std::fputs(outcome.cause.c_str(), stderr);
    std::fflush(stderr);
    return !outcome.notes.empty();
}
