// The journal's file: a fixed layout of little-endian fields behind a magic
// text and followed by the hash of everything before it, so that a file at
// its name that this program did not write is never taken for a record.
#include "host/journal.h"

#include <cstring>

#include "colour/colour.h"
#include "host/host_io.h"

namespace {

constexpr char magic[8] = {'D', 'O', 'V', 'J', 'N', 'L', '0', '2'};
constexpr int field_count = 8;
constexpr long journal_size = sizeof magic + 8 * field_count + 8;
constexpr int journal_mode = 0644;

void put64(uint8_t* at, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get64(const uint8_t* at) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    return value;
}

// The fields in file order.
void fields_of(const write_journal& r, uint64_t* out) {
    const int64_t values[field_count] = {r.changed_at,        r.changed_length,
                                         r.backup_size,       static_cast<int64_t>(r.backup_hash),
                                         r.host_atime.tv_sec, r.host_atime.tv_nsec,
                                         r.host_mtime.tv_sec, r.host_mtime.tv_nsec};
    for (int i = 0; i < field_count; ++i)
        out[i] = static_cast<uint64_t>(values[i]);
}

} // namespace

replace_result make_journal(const write_journal& record) {
    uint8_t image[journal_size];
    std::memcpy(image, magic, sizeof magic);
    uint64_t fields[field_count];
    fields_of(record, fields);
    for (int i = 0; i < field_count; ++i)
        put64(image + sizeof magic + 8 * i, fields[i]);
    put64(image + journal_size - 8, content_hash_of(image, journal_size - 8));
    return replace_file(journal_name, journal_temporary, journal_mode, [&](int file) {
        if (write_full(file, image, journal_size) == journal_size) return true;
        note_cause("Writing DOVARIZ.JN~");
        return false;
    });
}

journal_read read_journal(write_journal* record) {
    dos_identity entry;
    if (dos_entry(journal_name, &entry) != 0 || !entry.regular) return journal_read::none;
    uint8_t image[journal_size + 1];
    long length = -1;
    {
        host_file file(dos_open_read(journal_name));
        if (!file.ok()) return journal_read::none;
        length = read_full(file.get(), image, journal_size + 1);
    }
    if (length != journal_size || std::memcmp(image, magic, sizeof magic) != 0 ||
        get64(image + journal_size - 8) != content_hash_of(image, journal_size - 8))
        return journal_read::not_ours;
    uint64_t f[field_count];
    for (int i = 0; i < field_count; ++i)
        f[i] = get64(image + sizeof magic + 8 * i);
    *record = write_journal{};
    record->changed_at = static_cast<int64_t>(f[0]);
    record->changed_length = static_cast<int64_t>(f[1]);
    record->backup_size = static_cast<int64_t>(f[2]);
    record->backup_hash = f[3];
    record->host_atime = {static_cast<time_t>(f[4]), static_cast<long>(f[5])};
    record->host_mtime = {static_cast<time_t>(f[6]), static_cast<long>(f[7])};
    // A span no write of ours makes (outside the copy, or more than the
    // records of one table) is no record of ours either: bytes beyond the
    // colour table are never put back.
    const write_journal& r = *record;
    constexpr int64_t widest_write = int64_t{record_size} * region_count_max;
    if (r.backup_size < 0 || r.changed_at < 0 || r.changed_length <= 0 ||
        r.changed_length > widest_write || r.changed_at > r.backup_size - r.changed_length)
        return journal_read::not_ours;
    return journal_read::whole;
}

journal_removal remove_journal() {
    if (dos_unlink(journal_name) != 0) {
        note_cause("Removing DOVARIZ.JNL");
        return journal_removal::kept;
    }
    if (dos_fsync_dir() != 0) {
        note_cause("Flushing the directory of VUDIDU.EXE");
        return journal_removal::unconfirmed;
    }
    return journal_removal::removed;
}
