// The write transaction's states: every step of its diagram failing in turn,
// with and without a backup, and the state each failure ends in, with what
// it leaves on the disk (the host as it was or not, VUDIDU.BAK, DOVARIZ.JNL,
// the history this write began).
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "durable/transaction.h"
#include "host/block_write.h"
#include "host/history_file.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/crash_media.h"
#include "support/program.h"

namespace {

using bytes_t = std::vector<uint8_t>;

class transaction_states : public program_test {
  protected:
    sample_host host;
    bytes_t original;
    record_change change{region::color1, {}};

    void SetUp() override {
        program_test::SetUp();
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), host));
        original = read_file(scratch.file("VUDIDU.EXE"));
        for (int i = 0; i < record_size; ++i)
            change.bytes[i] = is_unused_byte(i) ? 0 : static_cast<uint8_t>(0x30 + i);
    }
    bool host_as_it_was() const { return read_file(scratch.file("VUDIDU.EXE")) == original; }
    bool left(const char* name) const { return file_exists(scratch.file(name)); }
    // Whether a line of `outcome` (that of the transaction under way by
    // default) holds `text`.
    static bool noted(const std::string& text,
                      const write_outcome& outcome = store().last_write()) {
        for (const char* note : outcome.notes)
            if (std::string(note).find(text) != std::string::npos) return true;
        return false;
    }
};

// One failure and how the transaction ends it.
struct ending {
    const char* name;
    std::function<void(service_faults&)> fault;
    host_result result;
    write_state state;
    bool host_as_it_was, bak_left, jnl_left, his_left;
    const char* note; // a line the outcome holds, or nullptr
};

void no_fault(service_faults&) {}

// The transaction's tables on every medium: in a directory, and in \QM
// inside disk images over the image's own file services, where fsck.fat
// finds nothing to mend after each ending.
class transaction_states_on : public transaction_states,
                              public testing::WithParamInterface<crash::medium_kind> {
  protected:
    std::unique_ptr<crash::medium> where;

    void SetUp() override {
        transaction_states::SetUp();
        std::string missing;
        where = crash::make_medium(GetParam(), scratch, "host", missing);
        if (!where) GTEST_SKIP() << missing << " is not installed (tools/deps check installs it)";
    }
    // The host alone in its directory, and a fresh program over it.
    void start_on_medium() {
        fresh_files(); // nothing holds the medium
        where->materialise({{"VUDIDU.EXE", {original, mtime_of(scratch.file("VUDIDU.EXE"))}}});
        use_files(where->services());
    }
    // What the base's checks ask, of the medium.
    bool host_as_it_was() const {
        const crash::dir_state s = where->read();
        return s.count("VUDIDU.EXE") && s.at("VUDIDU.EXE").content == original;
    }
    bool left(const char* name) const { return where->read().count(name) != 0; }
};

TEST_P(transaction_states_on, EveryStepWithABackupEndsInTheStateItsFailureReached) {
    const ending endings[] = {
        {"done", no_fault, host_result::done, write_state::committed, false, false, false, true,
         nullptr},
        {"the lock refused", [](service_faults& f) { f.at(dos_service::lock).fail(); },
         host_result::unavailable, write_state::rolled_back, true, false, false, false,
         "Cannot lock VUDIDU.EXE"},
        {"the backup not made", [](service_faults& f) { f.at(dos_service::create_new).fail(); },
         host_result::not_placed, write_state::rolled_back, true, false, false, false,
         "Cannot create VUDIDU.BAK"},
        {"the journal not made",
         [](service_faults& f) { f.at(dos_service::create_new).call(2).fail(); },
         host_result::not_placed, write_state::rolled_back, true, false, false, false,
         "Cannot create DOVARIZ.JNL"},
        {"the journal not confirmed",
         [](service_faults& f) { f.at(dos_service::fsync_dir).call(2).fail(); },
         host_result::short_transfer, write_state::rolled_back, true, false, false, false, nullptr},
        {"the journal's date unreadable",
         [](service_faults& f) { f.at(dos_service::getftime).call(2).fail(); },
         host_result::unavailable, write_state::rolled_back, true, false, false, false, nullptr},
        {"the history not kept",
         [](service_faults& f) { f.at(dos_service::create_new).call(3).fail(); },
         host_result::unavailable, write_state::rolled_back, true, false, false, false,
         "DOVARIZ.HIS could not be written"},
        {"the host not opened for writing",
         [](service_faults& f) { f.at(dos_service::open_write).fail(); }, host_result::unavailable,
         write_state::rolled_back, true, false, false, false, nullptr},
        {"the records not written",
         [](service_faults& f) { f.at(dos_service::write).after(dos_service::open_write).fail(); },
         host_result::short_transfer, write_state::rolled_back, true, false, false, false, nullptr},
        {"the date not set back",
         [](service_faults& f) {
             f.at(dos_service::setftime).after(dos_service::open_write).fail();
         },
         host_result::stamp_lost, write_state::rolled_back, true, false, false, false,
         "so the write was undone"},
        {"the host not flushed",
         [](service_faults& f) { f.at(dos_service::fsync).after(dos_service::open_write).fail(); },
         host_result::not_flushed, write_state::rolled_back, true, false, false, false, nullptr},
        {"the records not read back",
         [](service_faults& f) { f.at(dos_service::read).after(dos_service::drop_cache).fail(); },
         host_result::unavailable, write_state::rolled_back, true, false, false, false, nullptr},
        {"the journal not removed",
         [](service_faults& f) { f.at(dos_service::unlink).after(dos_service::drop_cache).fail(); },
         host_result::unavailable, write_state::rolled_back, true, false, false, false,
         "could not be removed"},
        {"the journal's removal not confirmed",
         [](service_faults& f) {
             f.at(dos_service::fsync_dir).after(dos_service::drop_cache).fail();
         },
         host_result::done, write_state::committed, false, true, false, true,
         "the disk did not confirm the end of the write"},
        {"the backup not removed",
         [](service_faults& f) {
             f.at(dos_service::unlink).after(dos_service::drop_cache).call(2).fail();
         },
         host_result::done, write_state::committed, false, true, false, true,
         "VUDIDU.BAK could not be deleted"},
        {"the records not written, put back, and the journal then not removed",
         [](service_faults& f) {
             f.at(dos_service::write).after(dos_service::open_write).fail();
             f.at(dos_service::unlink).after(dos_service::open_write).fail();
         },
         host_result::short_transfer, write_state::rolled_back, true, true, true, false, nullptr},
        {"the records not written, nor put back",
         [](service_faults& f) {
             f.at(dos_service::write).after(dos_service::open_write).fail();
             f.at(dos_service::open_read).after(dos_service::open_write).fail();
         },
         host_result::short_transfer, write_state::stuck, true, true, true, true,
         "could not be put back"},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        start_on_medium();
        {
            history_step step;
            write_transaction tx(store());
            host_result result;
            {
                service_faults faults(run_files());
                e.fault(faults);
                result = tx.open();
                if (!failed(result)) result = tx.write(&change, 1, true, &step);
            }
            EXPECT_EQ(result, e.result);
            EXPECT_EQ(tx.state(), e.state);
        }
        EXPECT_EQ(host_as_it_was(), e.host_as_it_was);
        EXPECT_EQ(left("VUDIDU.BAK"), e.bak_left);
        EXPECT_EQ(left("DOVARIZ.JNL"), e.jnl_left);
        EXPECT_EQ(left("DOVARIZ.HIS"), e.his_left) << "a history begun by a failed write goes";
        if (e.note) {
            EXPECT_TRUE(noted(e.note)) << "no line holds: " << e.note;
        }
        // What a stuck write left is the next run's to put back.
        if (e.state == write_state::stuck) {
            fresh_program();
            ASSERT_EQ(find_table(store()).result, host_result::done);
            EXPECT_TRUE(host_as_it_was());
            EXPECT_FALSE(left("DOVARIZ.JNL"));
        }
        EXPECT_EQ(where->damage(), "");
    }
}

TEST_P(transaction_states_on, WithoutABackupAFailureAfterTheFirstByteIsUnprotected) {
    const ending endings[] = {
        {"done", no_fault, host_result::done, write_state::committed, false, false, false, true,
         nullptr},
        {"the host not opened for writing",
         [](service_faults& f) { f.at(dos_service::open_write).fail(); }, host_result::unavailable,
         write_state::rolled_back, true, false, false, false, nullptr},
        {"the records not written",
         [](service_faults& f) { f.at(dos_service::write).after(dos_service::open_write).fail(); },
         host_result::short_transfer, write_state::unprotected, true, false, false, true,
         "may be partly written; there is no backup"},
        {"the date not set back",
         [](service_faults& f) {
             f.at(dos_service::setftime).after(dos_service::open_write).fail();
         },
         host_result::stamp_lost, write_state::unprotected, false, false, false, true,
         "its date could not be set back; there is no backup"},
        {"the host not flushed",
         [](service_faults& f) { f.at(dos_service::fsync).after(dos_service::open_write).fail(); },
         host_result::not_flushed, write_state::unprotected, false, false, false, true,
         "may be partly written; there is no backup"},
        {"the records not read back",
         [](service_faults& f) { f.at(dos_service::read).after(dos_service::drop_cache).fail(); },
         host_result::unavailable, write_state::unprotected, false, false, false, true,
         "does not hold the new colours; there is no backup"},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        start_on_medium();
        history_step step;
        write_transaction tx(store());
        host_result result;
        {
            service_faults faults(run_files());
            e.fault(faults);
            result = tx.open();
            if (!failed(result)) result = tx.write(&change, 1, false, &step);
        }
        EXPECT_EQ(result, e.result);
        EXPECT_EQ(tx.state(), e.state);
        EXPECT_EQ(host_as_it_was(), e.host_as_it_was);
        EXPECT_FALSE(left("VUDIDU.BAK"));
        EXPECT_FALSE(left("DOVARIZ.JNL"));
        EXPECT_EQ(left("DOVARIZ.HIS"), e.his_left) << "a history begun by a failed write goes";
        if (e.note) {
            EXPECT_TRUE(noted(e.note)) << "no line holds: " << e.note;
        }
        EXPECT_EQ(where->damage(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(media, transaction_states_on, testing::ValuesIn(crash::every_medium),
                         [](const auto& m) { return std::string(m.param.name); });

TEST_F(transaction_states, AHostChangedSinceItsTableWasFoundIsNeverCheckedNorWritten) {
    ASSERT_EQ(find_offset(store()).result, host_result::done);
    // Another file of the same name moves in: the cached table means nothing there.
    sample_host reinstalled = host;
    reinstalled.size += 4096;
    run_files().unlink("VUDIDU.EXE");
    ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), reinstalled));
    const bytes_t before = read_file(scratch.file("VUDIDU.EXE"));
    write_transaction tx(store());
    EXPECT_EQ(tx.open(), host_result::unavailable);
    EXPECT_EQ(tx.state(), write_state::rolled_back);
    EXPECT_TRUE(noted("VUDIDU.EXE has changed since it was read"));
    EXPECT_FALSE(left("VUDIDU.BAK"));
    EXPECT_EQ(read_file(scratch.file("VUDIDU.EXE")), before);
}

TEST_F(transaction_states, NothingToWriteStillStepsTheHistory) {
    history_step step;
    write_transaction tx(store());
    ASSERT_EQ(tx.open(), host_result::done);
    EXPECT_EQ(tx.state(), write_state::host_checked);
    uint8_t block[block_size];
    ASSERT_TRUE(tx.read_block(block));
    EXPECT_EQ(tx.keep_history_only(block, step), host_result::done);
    EXPECT_EQ(tx.state(), write_state::committed);
    EXPECT_TRUE(store().last_write().host_new);
    EXPECT_TRUE(left("DOVARIZ.HIS"));
    EXPECT_TRUE(host_as_it_was());
    // A history that cannot be kept ends it too.
    run_files().unlink("DOVARIZ.HIS");
    write_transaction refused(store());
    ASSERT_EQ(refused.open(), host_result::done);
    {
        service_faults faults(run_files());
        faults.at(dos_service::create_new).fail();
        EXPECT_EQ(refused.keep_history_only(block, step), host_result::unavailable);
    }
    EXPECT_EQ(refused.state(), write_state::rolled_back);
    EXPECT_FALSE(left("DOVARIZ.HIS"));
    // Without records a write is refused before anything is made.
    write_transaction empty(store());
    ASSERT_EQ(empty.open(), host_result::done);
    EXPECT_EQ(empty.write(&change, 0, true), host_result::not_placed);
    EXPECT_EQ(empty.state(), write_state::rolled_back);
    EXPECT_FALSE(left("VUDIDU.BAK"));
}

TEST_F(transaction_states, AnUndoPastTheFirstColoursIsNothingToUndo) {
    unpack_record(change.bytes, cols());
    ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
    uint8_t written[block_size];
    int regions = 0;
    const write_report undone = undo_changes(store(), written, &regions, region::color1);
    EXPECT_EQ(undone.result, host_result::done) << (undone.outcome.note ? undone.outcome.note : "");
    EXPECT_EQ(regions, 1 << (record_index(region::color1) - 1));
    EXPECT_TRUE(host_as_it_was());
    const write_report none = undo_changes(store(), written, &regions, region::color1);
    EXPECT_EQ(none.result, host_result::nothing_to_undo);
    EXPECT_EQ(regions, 0);
    EXPECT_TRUE(noted("Nothing left to undo", none.outcome));
    EXPECT_TRUE(host_as_it_was());
    EXPECT_FALSE(left("VUDIDU.BAK"));
}

} // namespace
