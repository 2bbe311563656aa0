// The values of the program run in this process, as tests, the fuzz targets
// and the benchmarks look at them and change them, and the store's
// operations on them with their results as the codes of the store's table.
#pragma once

#include <cstdint>

#include "app/app.h"
#include "editor/layout.h"
#include "preview/preview.h"
#include "support/program_run.h"

// The run's values as the tests look at them and change them.
inline session& sess() {
    return the_program().s;
}
inline cursor& cur() {
    return the_program().editing.at;
}
inline editor_state& editing() {
    return the_program().editing;
}
inline colours& cols() {
    return the_program().now;
}
inline host_table& table() {
    return the_program().host.table;
}
// The run's store: the table, and what the store keeps for the run.
inline host_store& store() {
    return the_program().host;
}
// The edited region's record as last read from the host.
inline uint8_t* as_read() {
    return the_program().as_read.data();
}
// A checkbox's state (14 checked, 15 unchecked) by its control id (ctl::).
inline int& box(int control_id) {
    return editing().boxes[control_id];
}
// 1 while a scheme's box is checked, 0 otherwise.
inline int scheme_checked() {
    return editing().scheme_checked ? 1 : 0;
}
// The user's screen as saved at start.
inline uint8_t* user_screen() {
    return the_program().user_screen;
}
// The key loop as the program runs it: until a key ends the editor, then
// that ending.
[[noreturn]] inline void run_editor_loop() {
    act_on(the_program(), navigate(ed()));
}
// One pass of the key loop as the program runs it: the key, then the
// program's ending when the key ended the editor.
inline void press_key(int byte) {
    ed().outcome.reset();
    dispatch_key(ed(), byte);
    if (ed().outcome) act_on(the_program(), *ed().outcome);
}
// The way out of Esc and Cancel.
[[noreturn]] inline void exit_qm() {
    act_on(the_program(), editor_outcome{editor_outcome::kind::leave});
}

// What the preview shows of the run: its colours, region name and scene.
inline preview_view preview_of_run() {
    return {cols(), sess().display_name, editing().preview_line};
}

// The edited region as a number, 1 B&W, 2 Color1, 3 Laptop, 4 Color2.
inline int edited_region() {
    return record_index(sess().edited);
}
inline void edit_region(int number) {
    sess().edited = static_cast<region>(number);
}
// The store's operations on the run's values and their results: the host
// found, the table's offset (or the code of the failure), the edited region
// read, and the colours written into it (a restore's region byte becomes the
// edited region).
host_result find_now();
int64_t offset_now();
host_result read_now();
host_result write_now(write_mode mode);
// The same for the steps on their own: the edited region's record read into
// `record` (40 bytes), DOVARIZ.CLR saved with `record` as the edited region,
// the saved colours put back, the backup copy made.
host_result read_record_now(uint8_t* record);
host_result save_file_now(const uint8_t* record);
host_result restore_file_now();
host_result backup_now();
// How the last write made through the helpers above (write_now,
// restore_file_now) ended beyond its result; empty before the first.
const write_outcome& last_outcome();
// write_status of a result with that outcome.
inline int status_of_result(host_result result) {
    return write_status(result, last_outcome());
}
// What the last restore found in DOVARIZ.CLR.
const restore_report& last_restore();
// The store's caches and holds as at the start of a run.
void reset_host_now();
