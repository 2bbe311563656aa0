// The store's run state: its notes, its lines for the user, and what it holds
// until the program ends.
#include "find/store.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "console/terminal.h"
#include "dos/dos.h"
#include "dos/ending_signals.h"
#include "find/shown_names.h"

void store_log::note_failure(const char* text) {
    for (const char* seen : outcome.notes)
        if (seen == text) return;
    outcome.notes.push_back(text);
    outcome.note = outcome.notes.front();
}

void store_log::note_failure_text(std::string text) {
    outcome.texts.push_back(std::move(text));
    note_failure(outcome.texts.back().c_str());
}

void store_log::note_failure_first(const char* text) {
    outcome.notes.insert(outcome.notes.begin(), text);
    outcome.note = text;
}

void store_log::note_cause(const char* step) {
    const int error = errno;
    if (!outcome.cause.empty()) return;
    const std::string reason = reasons_ ? reasons_->failure_reason(error) : "";
    outcome.cause = std::string("dovariz: ") + step + " failed: " +
                    (reason.empty() ? dos_error_text(error) : shown_dos_path(reason)) + ".\n";
}

void store_log::note_cause_text(const std::string& line) {
    if (outcome.cause.empty()) outcome.cause = line;
}

void store_log::tell_user(const char* line) {
    if (con::term_is_open()) {
        user_lines_ += line;
        return;
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

void store_log::tell_user_at_end(const std::string& line) {
    user_lines_ += line;
}

void store_log::tell_user_at_end_once(const std::string& line) {
    if (user_lines_.find(line) == std::string::npos) user_lines_ += line;
}

std::string store_log::take_user_lines() {
    std::string lines;
    lines.swap(user_lines_);
    return lines;
}

std::string store_log::take_history_note() {
    std::string note;
    note.swap(history_note_);
    return note;
}

void written_lines::print() {
    for (const std::string& line : lines_)
        std::fputs(line.c_str(), stdout);
    lines_.clear();
    std::fflush(stdout);
}

void end_hold::hold_until_exit() {
    keep_to_end_ = true;
    if (signals_held_) return;
    const sigset_t ending = ending_signal_mask();
    sigprocmask(SIG_BLOCK, &ending, &mask_before_hold_);
    signals_held_ = true;
}

void end_hold::release() {
    if (lock_handle_ >= 0) files_.close(lock_handle_);
    lock_handle_ = -1;
    keep_to_end_ = false;
    if (signals_held_) sigprocmask(SIG_SETMASK, &mask_before_hold_, nullptr);
    signals_held_ = false;
}

bool ending_signal_waiting() {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    for (int s : ending_signals)
        if (sigismember(&waiting, s) == 1) return true;
    return false;
}

void host_store::reset() {
    hold.release();
    table = host_table{};
    log = store_log{};
    written.forget();
    lock_wait_ms = usual_lock_wait_ms;
    writing = false;
}

int write_status(host_result result, const write_outcome& outcome) {
    if (result == host_result::done && outcome.complete) return 0;
    return outcome.host_new ? 2 : 1;
}

write_report report_of(host_store& store, host_result result) {
    return write_report{result, std::exchange(store.log.outcome, write_outcome{})};
}
