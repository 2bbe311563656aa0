// One write to the host as one object, from the lock to the last file: every
// write (the editor's OK, the save dialog, a keyword, restore, import, undo)
// is one write_transaction, and its state says how far it got.
//
//   begun            write_transaction(): ending signals held, outcome cleared
//     | open()       find(): the host's directory current, the host locked
//     v
//   found
//     | open()       check(): a write that did not finish put back, the
//     v              table found, still the file it was found in
//   host_checked --------------------------+  without a backup, or nothing
//     | write()      back_up(): VUDIDU.BAK  |  to write (an undo to the
//     v              whole on the medium    |  colours the host holds)
//   backed_up                              |
//     | journal()    DOVARIZ.JNL naming it, |
//     v              on the medium          |
//   journalled                             |
//     | keep_history()  the colours before  |
//     v              in DOVARIZ.HIS        |
//   history_kept <-------------------------+
//     | write_records()  the first byte may change
//     v
//   writing ---> records_in ---> dated ---> records_written
//                all bytes in    date set   flushed
//     | verify()     read back from the medium
//     v
//   verified
//     | commit()     DOVARIZ.JNL removed, then VUDIDU.BAK
//     v
//   committed        the host holds the new colours
//
// A step that fails leads to fail(), which decides by the state reached what
// undoes the write:
//   begun .. host_checked nothing was made                   -> rolled_back
//   backed_up             VUDIDU.BAK goes                    -> rolled_back
//   journalled            DOVARIZ.JNL goes, then VUDIDU.BAK  -> rolled_back
//   history_kept          as journalled (the host untouched) -> rolled_back
//   writing .. verified   the host put back from VUDIDU.BAK  -> rolled_back,
//                         or, when that fails, both stay for -> stuck
//                         the next run's recovery
// Without a backup, a failure before `writing` is rolled_back; from `writing`
// on the host may hold part of the write, and the state is unprotected. A
// history this write began goes again whenever the host is as it was.
//
// The history and the saved colours are the callers' (host/writes.cpp): the
// transaction is handed the history step as a write_history, so that the
// durable write knows nothing of the program's own files' formats.
#pragma once

#include <cstdint>
#include <optional>

#include "durable/durable.h"
#include "find/find.h"

enum class write_state {
    begun,
    found,
    host_checked,
    backed_up,
    journalled,
    history_kept,
    writing,
    records_in,
    dated,
    records_written,
    verified,
    committed,
    rolled_back,
    stuck,
    unprotected,
};

// What a write keeps besides the host, at the transaction's step for it.
class write_history {
  public:
    // Under the lock, before the first byte of the host changes: keeps
    // `before` (the host's colour block now), the write leaving `after`.
    // False when it could not be kept: then nothing is written (the log says
    // why).
    virtual bool keep(dos_files& files, store_log& log, const host_table& table, int host,
                      const uint8_t* before, const uint8_t* after) = 0;
    // The write left the host as it was: what keep began goes again.
    virtual void forget(dos_files& files) = 0;

  protected:
    ~write_history() = default;
};

class write_transaction {
  public:
    explicit write_transaction(host_store& store);
    write_transaction(const write_transaction&) = delete;
    write_transaction& operator=(const write_transaction&) = delete;

    // begun -> found -> host_checked: done, or the failure.
    host_result open();
    // The host's records as they stand (160 bytes); a record it does not
    // have, or that does not lie wholly within the file, stays zeros.
    bool read_block(uint8_t* block) const;
    int host_handle() const;
    const host_table& table() const { return store_.table; }

    // host_checked -> ... -> committed: the records in place, with VUDIDU.BAK and
    // DOVARIZ.JNL around them when `with_backup`, flushed and read back from
    // the medium; with `history`, the colours before the write kept between
    // the journal and the first byte written. Done, or the step that failed
    // with the write undone as far as its state allows.
    host_result write(const record_change* changes, int count, bool with_backup,
                      write_history* history = nullptr);
    // host_checked -> history_kept -> committed: nothing to write (the host holds
    // `block` already), the history steps all the same.
    host_result keep_history_only(const uint8_t* block, write_history& history);

    write_state state() const { return state_; }

  private:
    host_result find();
    host_result check();
    host_result back_up();
    host_result journal();
    bool keep_history(const uint8_t* before);
    host_result write_records();
    bool verify();
    host_result commit();
    host_result fail(host_result why);
    bool roll_back();
    void end_rolled_back();

    host_store& store_;
    signal_hold hold_;
    std::optional<host_lock> lock_;
    write_state state_ = write_state::begun;
    // The write under way.
    const record_change* changes_ = nullptr;
    int count_ = 0;
    bool with_backup_ = false;
    write_history* history_ = nullptr;
    int64_t range_at_ = 0, range_end_ = 0; // the span of the host the records cover
    uint64_t backup_hash_ = 0;             // VUDIDU.BAK's, for the journal
    int64_t backup_size_ = 0;
};
