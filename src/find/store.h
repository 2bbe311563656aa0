// What the store keeps for one run, in one object the program owns and hands
// down to every operation: the file services chosen at start, which every
// file is reached through, the host table found, what the last operation has
// to tell (its outcome, the lines for the user, the history's note, the lines
// naming what was written), what is held until the program ends (the host's
// lock and the ending signals), how long a write waits for the lock, and
// whether this run's own write is under way.
#pragma once

#include <signal.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dos/dos_files.h"
#include "find/host_table.h"

// How an operation ended, beyond its result. Moved, never copied: the notes
// point into the texts it keeps.
struct write_outcome {
    write_outcome() = default;
    write_outcome(write_outcome&&) = default;
    write_outcome& operator=(write_outcome&&) = default;
    write_outcome(const write_outcome&) = delete;
    write_outcome& operator=(const write_outcome&) = delete;

    bool host_new = false;          // the host holds the new colours, flushed
    bool complete = false;          // and every step after that was done too
    const char* note = nullptr;     // the first line naming what went wrong, or nullptr
    std::vector<const char*> notes; // every such line, that one first
    std::deque<std::string> texts;  // lines made for this write, which notes point into
    std::string cause;              // the step that failed and why, as a line, or empty
};

// What one write tells its caller, returned by value: how it ended and the
// rest of its outcome, which the store no longer keeps once it is returned.
struct write_report {
    host_result result = host_result::done;
    write_outcome outcome;
};

// What the store has to tell: the outcome of the operation under way (once a
// write returns, its report holds it; a read leaves its own here), and lines for the user on
// standard error that wait for the terminal or for the program's end.
class store_log {
  public:
    write_outcome outcome;

    // Notes a failure worth a line of its own, after those noted before; the
    // first form puts it before them, for the line that matters most.
    void note_failure(const char* text);
    void note_failure_first(const char* text);
    // The same for a line made for this write: the outcome keeps it.
    void note_failure_text(std::string text);
    // Notes the step that failed with the reason the platform gave (errno,
    // read at once, or the services' own words for it), unless a cause is
    // noted already: "dovariz: `step` failed: reason.".
    void note_cause(const char* step);
    void note_cause_text(const std::string& line);

    // A line for the user on standard error. One said while the editor holds
    // the terminal waits until the terminal is given back; one kept to the end
    // waits until the program ends (so that no later clearing of the screen
    // hides it).
    void tell_user(const char* line);
    void tell_user_at_end(const std::string& line);
    // The same, unless that line waits already: for what each look at the
    // host finds again in one run.
    void tell_user_at_end_once(const std::string& line);
    // The lines kept for the user, taken: for the app to print once the
    // terminal is the user's again.
    std::string take_user_lines();

    // A line about the history (a history moved aside) for the program's end;
    // a later one takes its place.
    void set_history_note(std::string line) { history_note_ = std::move(line); }
    std::string take_history_note();

    // The services whose words for a failure a cause line takes, where
    // they have any beyond the error's text.
    void take_reasons_from(const dos_files& services) { reasons_ = &services; }

  private:
    std::string user_lines_;
    std::string history_note_;
    const dos_files* reasons_ = nullptr;
};

// The lines that tell which writes went in, kept for standard output at the
// program's end (see host/written.h).
class written_lines {
  public:
    void add(std::string line) { lines_.push_back(std::move(line)); }
    // Prints the lines kept so far, each once.
    void print();
    void forget() { lines_.clear(); }

  private:
    std::vector<std::string> lines_;
};

// What a write holds until the program ends, once asked to: the ending
// signals and the host's lock (the handle it was taken on), so that what the
// program reports is still true of the files when it is gone. Given up when
// released, or when the object goes.
class end_hold {
  public:
    // `services` are those the lock's handle is closed with.
    explicit end_hold(dos_files& services) : files_(services) {}
    ~end_hold() { release(); }
    end_hold(const end_hold&) = delete;
    end_hold& operator=(const end_hold&) = delete;

    // From now on the ending signals wait, and a lock taken is kept.
    void hold_until_exit();
    // Lets go of both.
    void release();
    bool keeps_lock() const { return keep_to_end_; }
    // The handle the host's lock is held on for the rest of the run, or -1.
    int lock_handle() const { return lock_handle_; }
    void keep_lock(int handle) { lock_handle_ = handle; }
    // A lock given up (its handle closed) by the transaction that took it.
    void drop_lock() { lock_handle_ = -1; }

  private:
    dos_files& files_;
    int lock_handle_ = -1;
    bool keep_to_end_ = false;
    bool signals_held_ = false;
    sigset_t mask_before_hold_{};
};

// An ending signal arrived while held and waits.
bool ending_signal_waiting();

// How long a write waits for another instance's write to the same host, in
// milliseconds (tests shorten it).
constexpr int usual_lock_wait_ms = 10000;

struct host_store {
    // `services` are the run's file services, through which every operation
    // on the store reaches a file.
    explicit host_store(dos_files& services) : files(services), hold(services) {
        log.take_reasons_from(services);
    }
    host_store(const host_store&) = delete;
    host_store& operator=(const host_store&) = delete;

    dos_files& files;
    host_table table;
    store_log log;
    end_hold hold;
    written_lines written;
    int lock_wait_ms = usual_lock_wait_ms;
    // This run's own write transaction is under way: its journal is then no
    // leftover.
    bool writing = false;

    // What the last read (or the write under way) noted.
    const write_outcome& last_write() const { return log.outcome; }
    // Everything as at the start of a run: for tests, which go on after a
    // path that holds the lock and the signals to the program's end.
    void reset();
};

// The exit status that tells how a write ended: 0 done; 1 the host is as it
// was (or, after a failed roll-back, as the note says); 2 the host holds the
// new colours but a step after the write failed.
int write_status(host_result result, const write_outcome& outcome);
inline int write_status(const write_report& report) {
    return write_status(report.result, report.outcome);
}
// The report of the write that ended with `result`, the store's outcome
// moved into it (the store's left empty).
write_report report_of(host_store& store, host_result result);
