// Directory entries changed: a file's size, cluster and stamp stored, files
// created, deleted and renamed. Every change starts with a check of the whole
// volume (once), so that nothing is written into a damaged one.
#include <cerrno>
#include <cstring>

#include "fat/fat_internal.h"

using namespace fat_detail;

fat_result fat_volume::before_change() {
    if (checked_) return {};
    auto r = check();
    // A failed check is not remembered, so the next change checks the volume again.
    checked_ = r.ok();
    return r;
}

fat_result fat_volume::store_entry(const fat_entry& entry) {
    uint8_t raw[entry_bytes];
    if (!sectors_.read(entry.where, raw, entry_bytes)) return medium_failed();
    // Guards against a stale entry: after a rename or a deletion the slot may belong to another
    // file, whose fields must not be overwritten.
    if (kind_of(raw) != entry_kind::file || shown_name(raw) != entry.name)
        return failure(ENOENT, entry.path + " is no longer there");
    // The fields go into the raw bytes just read, so whatever encode_fields does not set stays as
    // it was on the volume.
    encode_fields(entry, layout_.kind, raw);
    return write_entry(entry.where, raw);
}

fat_result fat_volume::store_stamp(fat_file& file, fat_stamp stamp) {
    if (auto r = before_change(); !r.ok()) return r;
    fat_entry updated = file.entry;
    updated.stamp = stamp;
    auto r = store_entry(updated);
    if (r.ok()) file.entry = updated;
    return r;
}

fat_result fat_volume::new_name(std::string_view path, fat_entry& parent, uint8_t* raw) {
    if (auto r = before_change(); !r.ok()) return r;
    std::string last;
    if (auto r = find_parent(path, parent, last); !r.ok()) return r;
    std::memset(raw, 0, entry_bytes);
    // short_name_of accepts "." and "..", which are no names for a new entry, hence the second
    // test.
    if (!short_name_of(last, raw) || raw[0] == '.')
        return failure(EINVAL, std::string(path) + " is no DOS name");
    fat_entry existing;
    auto there = find_in(parent, last, existing);
    if (there.ok()) return failure(EEXIST, existing.path + " already exists");
    // ENOENT is the answer wanted here: the name is free. Other errors mean the directory could
    // not be searched.
    if (there.error != ENOENT) return there;
    return {};
}

fat_result fat_volume::fill_slot(const slot& room, const uint8_t* raw) {
    // The slot after the old end mark becomes the end mark, unless it is already free.
    if (room.was_end && room.after != 0 && !sectors_.write(room.after, &end_of_directory, 1))
        return medium_failed();
    // The entry comes last because it overwrites the old end mark. Until then the directory still
    // ends where it did.
    return write_entry(room.where, raw);
}

fat_result fat_volume::create_entry(std::string_view path, fat_stamp stamp, fat_file& file) {
    fat_entry parent;
    uint8_t raw[entry_bytes];
    if (auto r = new_name(path, parent, raw); !r.ok()) return r;
    const uint32_t directory = directory_cluster_of(parent);
    slot room;
    if (auto r = find_slot(directory, parent.path, room); !r.ok()) {
        // The search for a slot can grow a full subdirectory, so the free count may have changed
        // even though it failed.
        write_fsinfo();
        return r;
    }
    // Size and first cluster keep their zeros, which is the form of an empty file; the first write
    // takes clusters for it.
    fat_entry made;
    made.name = shown_name(raw);
    // The root's own path is a backslash, dropped here so that the result does not begin with two.
    made.path = (parent.path == "\\" ? "" : parent.path) + "\\" + made.name;
    made.attributes = fat_attribute::archive;
    made.stamp = stamp;
    made.where = room.where;
    made.directory_cluster = directory;
    encode_new_entry(made, layout_.kind, raw);
    if (auto r = fill_slot(room, raw); !r.ok()) return r;
    file.entry = made;
    file.clusters.clear();
    return write_fsinfo();
}

fat_result fat_volume::remove_entry(std::string_view path) {
    if (auto r = before_change(); !r.ok()) return r;
    fat_entry entry;
    if (auto r = find(path, entry); !r.ok()) return r;
    // The root has no entry that could be deleted, so it is caught by its path.
    if (entry.path == "\\" || entry.is_directory())
        return failure(EISDIR, entry.path + " is a directory");
    if (entry.attributes & fat_attribute::read_only)
        return failure(EACCES, entry.path + " is read-only");
    // The entry goes before its clusters. Freed first, they could be taken by another file while
    // this entry still pointed at them.
    if (auto r = mark_deleted(entry); !r.ok()) return r;
    auto r = free_chain(entry.first_cluster, entry.path);
    if (auto f = write_fsinfo(); r.ok()) r = f;
    return r;
}

fat_result fat_volume::rename_entry(std::string_view from, std::string_view to) {
    if (auto r = before_change(); !r.ok()) return r;
    fat_entry source;
    if (auto r = find(from, source); !r.ok()) return r;
    if (source.path == "\\" || source.name == "." || source.name == "..")
        return failure(EINVAL, source.path + " cannot be renamed");
    fat_entry parent;
    std::string last;
    if (auto r = find_parent(to, parent, last); !r.ok()) return r;
    uint8_t name[11];
    if (!short_name_of(last, name) || name[0] == '.')
        return failure(EINVAL, std::string(to) + " is no DOS name");
    // Directories are compared by cluster, so the spelling of the two paths does not matter; the
    // fixed root counts as 0.
    if (directory_cluster_of(parent) != source.directory_cluster)
        return failure(EXDEV, source.path + " can only be renamed within its directory");
    uint8_t raw[entry_bytes];
    // These bytes carry the attributes, size, cluster and stamp over to the new name, so just the
    // 11 name bytes have to change.
    if (!sectors_.read(source.where, raw, entry_bytes)) return medium_failed();
    fat_entry target;
    auto there = find_in(parent, last, target);
    // Both a found target and a missing one are good answers; anything else ends the rename before
    // a change is made.
    if (there.error != 0 && there.error != ENOENT) return there;
    // The target is the source itself when the new name differs only in case. Treated as a
    // replacement, it would free the file's own clusters.
    if (!there.ok() || target.where == source.where) {
        // The name rewritten in the entry itself; its old long name goes.
        if (auto r = mark_deleted(source, true); !r.ok()) return r;
        std::memcpy(raw, name, sizeof name);
        return write_entry(source.where, raw);
    }
    if (target.is_directory()) return failure(EISDIR, target.path + " is a directory");
    if (source.is_directory()) return failure(EEXIST, target.path + " already exists");
    // The read-only attribute protects the file being replaced; that of the source does not stop a
    // rename.
    if (target.attributes & fat_attribute::read_only)
        return failure(EACCES, target.path + " is read-only");
    // The file moves into the target's entry in one write; then its old entry
    // goes, and last the replaced file's clusters.
    if (auto r = mark_deleted(target, true); !r.ok()) return r;
    std::memcpy(raw, name, sizeof name);
    // The old entry is still in place at this point, so the file keeps an entry throughout the
    // move.
    if (auto r = write_entry(target.where, raw); !r.ok()) return r;
    if (auto r = mark_deleted(source); !r.ok()) return r;
    // The first cluster comes from the copy made by find_in, because the entry on the volume now
    // holds the source's cluster.
    auto r = free_chain(target.first_cluster, target.path);
    if (auto f = write_fsinfo(); r.ok()) r = f;
    return r;
}
