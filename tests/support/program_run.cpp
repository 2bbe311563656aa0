/*
 * Holds the one program the tests work on, with its file services, editor view and last write
 * results, and drives it with scripted keys. The view is built from the program and the program
 * over the services, so they are torn down in the reverse of that order. The program's end travels
 * as a program_ended exception from the exit function to status_of, which turns it into a status.
 * The functions ending in _now call single operations on the same shared state, so their results
 * depend on the calls before them.
 */
#include "support/program_run.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "app/app.h"
#include "console/console.h"
#include "dos_posix/posix_files.h"
#include "find/find.h"
#include "support/run_values.h"

namespace {

// The services outlive the program made over them (its store closes a held
// lock with them).
std::unique_ptr<dos_files> run_services = std::make_unique<posix_files>();
// Defined after run_services and before editor_view: statics of one file are built in order and
// destroyed in reverse, so this keeps the lifetimes right at exit too.
std::unique_ptr<program> run_values = std::make_unique<program>(*run_services);
std::unique_ptr<editor> editor_view;
restore_report restored;
write_outcome last_written;

// The result of a write, its outcome kept for last_outcome().
host_result kept(write_report report) {
    last_written = std::move(report.outcome);
    return report.result;
}

[[noreturn]] void throw_end(int status) {
    throw program_ended{status};
}

// Thrown by the key source of start_editor at the editor's first wait.
struct editor_waiting {};

// Opens nothing; the keys come from the key source set apart from this.
int scripted_open() {
    return 0;
}

} // namespace

// argv points into `words`, so no word may be added once the pointers are taken. The status comes
// back through the exit function, so catch_program_end must have been called for status_of to see
// it.
int run_entry(const std::vector<std::string>& args) {
    std::vector<std::string> words = args;
    words.insert(words.begin(), "dovariz");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return status_of([&] {
        end_program(the_program(),
                    dovariz_main(static_cast<int>(words.size()), argv.data(), the_program()));
    });
}

program& the_program() {
    return *run_values;
}

// The old program is destroyed before the new one is built, so a lock it holds is released first.
// The services stay as they are.
void fresh_program() {
    editor_view.reset();
    run_values.reset();
    run_values = std::make_unique<program>(*run_services);
    last_written = write_outcome{};
}

dos_files& run_files() {
    return *run_services;
}

void use_files(std::unique_ptr<dos_files> files) {
    // The view and the program must go while the old services still exist; fresh_program alone
    // would destroy them after the exchange.
    editor_view.reset();
    run_values.reset();
    run_services = std::move(files);
    fresh_program();
}

void fresh_files() {
    use_files(std::make_unique<posix_files>());
}

editor& ed() {
    // Made on first use and kept until the program is replaced, so a reference from an earlier
    // call dangles after fresh_program or use_files.
    if (!editor_view) editor_view = std::make_unique<editor>(editor_of(the_program()));
    return *editor_view;
}

void reset_run() {
    reset_program_state();
    fresh_files();
}

void catch_program_end() {
    set_exit_function(throw_end);
}

// Gives -1 when `body` returns without ending the program. Other exceptions pass through, which
// start_editor relies on.
int status_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const program_ended& end) {
        return end.status;
    }
    return -1;
}

namespace {
// Script entries from mouse_mark on stand for the mouse events kept here.
constexpr int mouse_mark = 1 << 24;
// Only ever grows, so the indices in scripts made earlier stay valid.
std::vector<con::mouse_event> scripted_mouse;

// The entry is the mark plus the event's index: the first event is 16777216, the third 16777218.
// Plain key values must stay below the mark.
std::vector<int> script_mouse(const con::mouse_event& e) {
    scripted_mouse.push_back(e);
    return {mouse_mark + static_cast<int>(scripted_mouse.size() - 1)};
}
} // namespace

void script_keys(const std::vector<int>& keys) {
    // The position is shared, not held by value, so copies of the key source go on from the same
    // place in the script.
    auto queue = std::make_shared<std::vector<int>>(keys);
    auto next = std::make_shared<size_t>(0);
    con::set_key_source([queue, next]() -> con::input_event {
        if (*next >= queue->size()) return con::end_of_keys;
        int entry = (*queue)[(*next)++];
        if (entry < mouse_mark) return entry;
        return scripted_mouse[static_cast<size_t>(entry - mouse_mark)];
    });
}

std::vector<int> ext(int scan) {
    return {0, scan};
}

std::vector<int> click(int x, int y) {
    return script_mouse({con::mouse_event::kind::press, x, y, false, false});
}

std::vector<int> wheel(bool up, int x, int y, bool shift, bool ctrl) {
    using kind = con::mouse_event::kind;
    return script_mouse({up ? kind::wheel_up : kind::wheel_down, x, y, shift, ctrl});
}

void script_terminal() {
    set_terminal_function(scripted_open);
}

int run_dovariz(const std::vector<std::string>& args) {
    catch_program_end();
    script_terminal();
    return run_entry(args);
}

// True when the program asked for a key, false when it ended before that. The exception leaves the
// program's state in place, so a test can look at it as it was at the first wait.
bool start_editor(const std::vector<std::string>& args) {
    con::set_key_source([]() -> int { throw editor_waiting{}; });
    bool waiting = false;
    try {
        run_dovariz(args);
    } catch (const editor_waiting&) {
        waiting = true;
    }
    con::set_key_source(nullptr);
    return waiting;
}

// A file that cannot be opened gives no bytes, just as an empty one does. Opening at the end gives
// the size, and the final resize drops what could not be read.
std::vector<uint8_t> read_file(const std::string& native_path) {
    // One sized read: byte by byte through a stream costs seconds per MiB
    // under the sanitizers.
    std::ifstream in(native_path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

bool file_exists(const std::string& native_path) {
    struct stat st;
    return stat(native_path.c_str(), &st) == 0;
}

timespec mtime_of(const std::string& native_path) {
    // Zeroed so that a file that cannot be examined gives time 0.
    struct stat st {};
    stat(native_path.c_str(), &st);
    return st.st_mtim;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Counts directory entries, so ".", ".." and the descriptor of this listing are included: with 0,
// 1 and 2 open it gives 6. Compare two counts rather than reading one by itself.
int open_descriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

host_result find_now() {
    return find_vudidu(store());
}

int64_t offset_now() {
    const table_lookup found = find_offset(store());
    // Without a table the result code takes the offset's place.
    return found.found() ? found.offset : static_cast<int64_t>(found.result);
}

host_result read_now() {
    return read_edited_region(store(), sess(), the_program().as_read, cols());
}

host_result write_now(write_mode mode) {
    if (mode == write_mode::restore) {
        const host_result result = kept(restore_changes(store(), restored));
        // The region the restore reports becomes the edited one, whatever the result was; a number
        // outside 1 to 4 leaves the choice alone.
        if (restored.saved_region >= 1 && restored.saved_region <= 4)
            edit_region(restored.saved_region);
        return result;
    }
    return kept(write_changes(store(), sess().edited, pack_record(cols()), mode));
}

host_result read_record_now(uint8_t* record) {
    region_record read{};
    const host_result result = read_region(store(), sess().edited, read);
    // Copied even when the read failed, so `record` must have room for a whole region_record in
    // either case.
    std::copy(read.begin(), read.end(), record);
    return result;
}

host_result save_file_now(const uint8_t* record) {
    region_record saved{};
    std::copy(record, record + record_size, saved.begin());
    return save_colour_file(store(), sess().edited, saved).result;
}

host_result restore_file_now() {
    // Unlike write_now in restore mode, this leaves the edited region as it is.
    return kept(restore_changes(store(), restored));
}

host_result backup_now() {
    return backup(store());
}

const restore_report& last_restore() {
    return restored;
}

const write_outcome& last_outcome() {
    return last_written;
}

// Resets the store only: the program, its session and the editor view stay, unlike with
// fresh_program.
void reset_host_now() {
    store().reset();
    last_written = write_outcome{};
}
