// What holds a write together: the host's lock, the ending signals held to the
// program's end where asked, the check that the host is still the file whose
// table was found, and the outcome the caller reports.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "console/terminal.h"
#include "dos/ending_signals.h"
#include "host/host.h"
#include "host/host_io.h"

namespace {

write_outcome last;

// The lock's handle while a transaction (or the rest of the run) holds it.
int lock_handle = -1;
bool keep_to_end = false;
bool signals_held = false;
sigset_t mask_before_hold;

// Lines for the user that wait for the terminal, or for the program's end.
std::string user_lines;

} // namespace

void tell_user(const char* line) {
    if (con::term_is_open()) {
        user_lines += line;
        return;
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

void tell_user_at_end(const std::string& line) {
    user_lines += line;
}

void tell_user_at_end_once(const std::string& line) {
    if (user_lines.find(line) == std::string::npos) user_lines += line;
}

std::string take_user_lines() {
    std::string lines;
    lines.swap(user_lines);
    return lines;
}

const write_outcome& last_write() {
    return last;
}

write_outcome& outcome() {
    return last;
}

void note_failure(const char* text) {
    for (const char* seen : last.notes)
        if (seen == text) return;
    last.notes.push_back(text);
    last.note = last.notes.front();
}

void note_failure_text(std::string text) {
    last.texts.push_back(std::move(text));
    note_failure(last.texts.back().c_str());
}

void note_failure_first(const char* text) {
    last.notes.insert(last.notes.begin(), text);
    last.note = text;
}

void note_cause(const char* step) {
    const int error = errno;
    if (!last.cause.empty()) return;
    last.cause = std::string("dovariz: ") + step + " failed: " + dos_error_text(error) + ".\n";
}

void note_cause_text(const std::string& line) {
    if (last.cause.empty()) last.cause = line;
}

int write_status(host_result result) {
    if (result == host_result::done && last.complete) return 0;
    return last.host_new ? 2 : 1;
}

void hold_until_exit() {
    keep_to_end = true;
    if (signals_held) return;
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : ending_signals)
        sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, &mask_before_hold);
    signals_held = true;
}

void release_hold() {
    if (lock_handle >= 0) dos_close(lock_handle);
    lock_handle = -1;
    keep_to_end = false;
    if (signals_held) sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
    signals_held = false;
}

bool ending_signal_waiting() {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    for (int s : ending_signals)
        if (sigismember(&waiting, s) == 1) return true;
    return false;
}

// For tests, which go on after a path that held everything to its end.
void release_transaction_holds() {
    release_hold();
    last = write_outcome{};
    user_lines.clear();
}

host_lock::host_lock(const host_table& table) {
    if (lock_handle >= 0) {
        held_ = true; // for the rest of the run already
        return;
    }
    int handle = dos_open_read(host_name(table));
    if (handle < 0) {
        note_cause("Opening VUDIDU.EXE");
        note_failure("Cannot open VUDIDU.EXE.\n");
        return;
    }
    const int taken = dos_lock(handle, lock_wait());
    if (taken != 0) {
        if (taken < 0) note_cause("Locking VUDIDU.EXE");
        dos_close(handle);
        note_failure(taken == 1 ? "VUDIDU.EXE is being written by another DOVARIZ.  Nothing was "
                                  "written.\n"
                                : "Cannot lock VUDIDU.EXE.  Nothing was written.\n");
        return;
    }
    lock_handle = handle;
    owner_ = true;
    held_ = true;
}

host_lock::~host_lock() {
    if (!owner_ || keep_to_end) return;
    dos_close(lock_handle);
    lock_handle = -1;
}

int host_lock::handle() const {
    return lock_handle;
}

bool same_host(const host_table& table, int handle) {
    dos_identity now;
    if (dos_identify(handle, &now) != 0 || !now.same_file(table.identity) ||
        now.size != table.identity.size)
        return false;
    uint8_t lead[152];
    return read_at(handle, table.offset, lead, sizeof lead) && table_signature(lead);
}
