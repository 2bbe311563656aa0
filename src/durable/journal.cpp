// The journal's file: a fixed layout of little-endian fields behind a magic
// text and followed by the hash of everything before it, so that a file at
// its name that this program did not write is never taken for a record.
#include "durable/journal.h"

#include <cstring>

#include "find/find.h"

namespace {

// A journal's layout: its magic text and how many fields follow it. The
// fields of an earlier layout are the first ones of the current one, in the
// same order, so that a journal left by an earlier release still puts the
// host back.
struct journal_layout {
    char magic[8];
    int fields;
    constexpr long size() const { return static_cast<long>(sizeof magic) + 8 * fields + 8; }
};
constexpr journal_layout current_layout = {{'D', 'O', 'V', 'J', 'N', 'L', '0', '3'}, 9};
constexpr journal_layout earlier_layout = {{'D', 'O', 'V', 'J', 'N', 'L', '0', '2'}, 8};
constexpr const journal_layout* layouts[] = {&current_layout, &earlier_layout};
constexpr int field_count = current_layout.fields;
constexpr long journal_size = current_layout.size();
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
                                         r.host_mtime.tv_sec, r.host_mtime.tv_nsec,
                                         r.table_offset};
    for (int i = 0; i < field_count; ++i)
        out[i] = static_cast<uint64_t>(values[i]);
}

// The layout of the `length` bytes read: one of ours, sealed by its hash, or null.
const journal_layout* layout_of(const uint8_t* image, long length) {
    for (const journal_layout* layout : layouts)
        if (length == layout->size() &&
            std::memcmp(image, layout->magic, sizeof layout->magic) == 0 &&
            get64(image + length - 8) == content_hash_of(image, length - 8))
            return layout;
    return nullptr;
}

} // namespace

replace_result make_journal(dos_files& files, store_log& log, const write_journal& record) {
    uint8_t image[journal_size];
    std::memcpy(image, current_layout.magic, sizeof current_layout.magic);
    uint64_t fields[field_count];
    fields_of(record, fields);
    for (int i = 0; i < field_count; ++i)
        put64(image + sizeof current_layout.magic + 8 * i, fields[i]);
    put64(image + journal_size - 8, content_hash_of(image, journal_size - 8));
    return replace_file(files, log, journal_name, journal_temporary, journal_mode, [&](int file) {
        if (write_full(files, file, image, journal_size) == journal_size) return true;
        log.note_cause("Writing DOVARIZ.JN~");
        return false;
    });
}

journal_read read_journal(dos_files& files, write_journal* record) {
    dos_identity entry;
    if (files.entry(journal_name, &entry) != 0 || !entry.regular) return journal_read::none;
    uint8_t image[journal_size + 1];
    long length = -1;
    {
        host_file file(files, files.open_read(journal_name));
        if (!file.ok()) return journal_read::none;
        length = read_full(files, file.get(), image, journal_size + 1);
    }
    const journal_layout* layout = layout_of(image, length);
    if (!layout) return journal_read::not_ours;
    uint64_t f[field_count] = {}; // a field an earlier layout lacks stays 0
    for (int i = 0; i < layout->fields; ++i)
        f[i] = get64(image + sizeof layout->magic + 8 * i);
    *record = write_journal{};
    record->changed_at = static_cast<int64_t>(f[0]);
    record->changed_length = static_cast<int64_t>(f[1]);
    record->backup_size = static_cast<int64_t>(f[2]);
    record->backup_hash = f[3];
    record->host_atime = {static_cast<time_t>(f[4]), static_cast<long>(f[5])};
    record->host_mtime = {static_cast<time_t>(f[6]), static_cast<long>(f[7])};
    record->table_offset = static_cast<int64_t>(f[8]);
    return journal_read::whole;
}

journal_removal remove_journal(dos_files& files, store_log& log) {
    if (files.unlink(journal_name) != 0) {
        log.note_cause("Removing DOVARIZ.JNL");
        return journal_removal::kept;
    }
    if (files.fsync_dir() != 0) {
        log.note_cause("Flushing the directory of VUDIDU.EXE");
        return journal_removal::unconfirmed;
    }
    return journal_removal::removed;
}
