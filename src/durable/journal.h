// DOVARIZ.JNL: the record that a write to the host is under way. It is made,
// flushed, once VUDIDU.BAK is whole and on the medium and before the host's
// first byte changes, and removed, flushed, once the host holds the new
// colours on the medium. Whenever it is there, the write it names did not
// finish, and the backup it describes puts the host back.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "durable/durable.h"
#include "find/store.h"
#include "formats/content_hash.h"
#include "formats/own_files.h"

constexpr const char* journal_name = own_file::journal;
constexpr const char* journal_temporary = own_file::journal_temporary;

struct write_journal {
    int64_t table_offset = 0;   // the colour table's lead record (0 in a journal of an
                                //   earlier release, which did not record it)
    int64_t changed_at = 0;     // the bytes of the host the write may change
    int64_t changed_length = 0; //   (all others equal the backup's)
    int64_t backup_size = 0;    // VUDIDU.BAK: its size and the content_hash of
    uint64_t backup_hash = 0;   //   its bytes
    timespec host_atime{};      // the host's times before the write (the backup's
    timespec host_mtime{};      //   own are what is put back)
};

// Makes DOVARIZ.JNL hold `record`, flushed with its directory, in one step.
replace_result make_journal(dos_files& files, store_log& log, const write_journal& record);

// Reads DOVARIZ.JNL. A record is taken as it was written: whether its span is
// one a write makes is for its reader to check, against the backup.
enum class journal_read {
    whole,    // read, and a record this program wrote
    none,     // none there (or not a regular file)
    not_ours, // there, but not a record this program wrote
};
journal_read read_journal(dos_files& files, write_journal* record);

enum class journal_removal {
    removed,     // gone, and the directory flushed
    kept,        // not removed
    unconfirmed, // removed, but the directory not flushed
};
// Removes DOVARIZ.JNL and flushes the directory.
journal_removal remove_journal(dos_files& files, store_log& log);
