// Paths: a DOS path below the root, split at "\" (or "/"), each component
// looked up by its 8.3 name without regard to case.
#include <cerrno>
#include <vector>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

// Empty parts are dropped, so "\DOS\\EDIT.COM\" gives DOS and EDIT.COM, and "\" gives no parts at
// all. The parts are views into the caller's path and must not outlive it.
std::vector<std::string_view> components_of(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t cut = path.find_first_of("\\/");
        const std::string_view part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would not end.
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// The root has no directory entry of its own, so one is made up for walks to start from. Its path
// "\" is what joined recognises to avoid a doubled separator.
fat_entry root_entry(const fat_layout& layout) {
    fat_entry root;
    root.path = "\\";
    root.attributes = fat_attribute::directory;
    root.first_cluster = layout.root_cluster;
    return root;
}

std::string joined(const std::string& directory, std::string_view name) {
    return (directory == "\\" ? "" : directory) + "\\" + std::string(name);
}

} // namespace

// Ask this of directories only: an empty file also has first cluster 0 and would be taken for the
// root.
uint32_t fat_volume::directory_cluster_of(const fat_entry& directory) const {
    // A ".." entry of 0 names the root, which on FAT32 is a chain as well.
    return directory.first_cluster == 0 ? layout_.root_cluster : directory.first_cluster;
}

fat_result fat_volume::find_in(const fat_entry& directory, const std::string& name,
                               fat_entry& found) {
    const std::string path = joined(directory.path, name);
    uint8_t wanted[11];
    if (!short_name_of(name, wanted)) return failure(ENOENT, path + " is no DOS name");
    const uint32_t cluster = directory_cluster_of(directory);
    bool hit = false;
    auto scanned = scan_directory(cluster, directory.path, [&](uint64_t where, const uint8_t* raw) {
        // Subdirectories count as entry_kind::file here, since find descends through them by this
        // same test.
        const entry_kind kind = kind_of(raw);
        if (kind == entry_kind::file && same_name(raw, wanted)) {
            decode_entry(raw, layout_.kind, found);
            found.where = where;
            found.directory_cluster = cluster;
            found.path = joined(directory.path, found.name); // spelt as in the image
            hit = true;
        }
        return !hit && kind != entry_kind::end;
    });
    // A failed scan is reported before a missing name, because the entry may lie in the part that
    // was not read.
    if (!scanned.ok()) return scanned;
    if (!hit) return failure(ENOENT, path + " does not exist");
    return {};
}

// Starts at the root and replaces `at` with each component found, so an empty path yields the
// root. The last component may be a file or a directory; `found` is set only on success.
fat_result fat_volume::find(std::string_view path, fat_entry& found) {
    fat_entry at = root_entry(layout_);
    for (std::string_view part : components_of(path)) {
        if (!at.is_directory()) return failure(ENOTDIR, at.path + " is not a directory");
        fat_entry next;
        if (auto r = find_in(at, std::string(part), next); !r.ok()) return r;
        at = std::move(next);
    }
    found = std::move(at);
    return {};
}

// Walks all components but the last, which need not exist and is handed back as typed. For
// "\A\B\C.TXT" the parent is \A\B and `last` is C.TXT. Both outputs may already be changed when
// this fails.
fat_result fat_volume::find_parent(std::string_view path, fat_entry& parent, std::string& last) {
    std::vector<std::string_view> parts = components_of(path);
    if (parts.empty()) return failure(EINVAL, "the root directory has no name to change");
    last = std::string(parts.back());
    parent = root_entry(layout_);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!parent.is_directory()) return failure(ENOTDIR, parent.path + " is not a directory");
        fat_entry next;
        if (auto r = find_in(parent, std::string(parts[i]), next); !r.ok()) return r;
        parent = std::move(next);
    }
    // The loop tests a directory before searching in it, so the last one found is still untested
    // here.
    if (!parent.is_directory()) return failure(ENOTDIR, parent.path + " is not a directory");
    return {};
}

fat_result fat_volume::list(std::string_view directory,
                            const std::function<bool(const fat_entry&)>& each) {
    fat_entry dir;
    if (auto r = find(directory, dir); !r.ok()) return r;
    if (!dir.is_directory()) return failure(ENOTDIR, dir.path + " is not a directory");
    const uint32_t cluster = directory_cluster_of(dir);
    return scan_directory(cluster, dir.path, [&](uint64_t where, const uint8_t* raw) {
        const entry_kind kind = kind_of(raw);
        if (kind == entry_kind::end) return false;
        // Returning true skips the entry and goes on. The dot test drops "." and "..", which
        // find_in does not filter out. A false from `each` ends the listing early without making
        // it an error.
        if (kind != entry_kind::file || raw[0] == '.') return true;
        fat_entry entry;
        decode_entry(raw, layout_.kind, entry);
        entry.where = where;
        entry.directory_cluster = cluster;
        entry.path = joined(dir.path, entry.name);
        return each(entry);
    });
}
