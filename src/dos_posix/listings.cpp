// Directory listings kept for matching names without regard to case.
//
// A listing is kept with the directory's device, inode and change times as
// one stat gave them, and used again only while a stat gives the same: a
// stat is far cheaper than a listing, and a name looked up several times in
// one directory (the program's own files, each part of a found host's path)
// would otherwise list it each time.
//
// The services' own changes (create, rename, unlink) are carried into the
// listing: it is checked against the directory just before the change and
// keyed to it again just after, or dropped when it was not current. Another
// process's change moves the directory's times, except within the same tick
// of the file system's clock as a change the listing already holds, or
// while one of the services' own changes is under way: the listing is then
// as old as that tick or that call, no older, as if it had been read a
// moment sooner. A listing only ever chooses a spelling among the entries a
// name could mean, after the exact spelling was looked for on the medium
// itself; what is done with the name then checks the file it finds, as it
// would after a fresh listing.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos_posix/posix_tree.h"

namespace posix_internal {
namespace {

// Enough for the directories of one path and the one a host was found in.
constexpr size_t kept_at_most = 8;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_but_case(const std::string& entry, const std::string& name) {
    if (entry.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lower(entry[i]) != lower(name[i])) return false;
    return true;
}

} // namespace

listing* posix_tree::kept_of(const struct stat& st) {
    auto found =
        std::find_if(kept_.begin(), kept_.end(), [&](const listing& l) { return l.is(st); });
    return found == kept_.end() ? nullptr : &*found;
}

void posix_tree::drop(const listing* gone) {
    kept_.erase(kept_.begin() + (gone - kept_.data()));
}

// Lists `dir` afresh, keyed by a stat of the directory listed, not of
// whatever the name leads to a moment later.
const listing* posix_tree::list(const std::string& dir) {
    DIR* stream = opendir(dir.c_str());
    if (!stream) return nullptr;
    listing fresh;
    fresh.dir = dir;
    struct stat st;
    const bool keyed = fstat(dirfd(stream), &st) == 0;
    while (const dirent* entry = readdir(stream))
        fresh.names.emplace_back(entry->d_name);
    closedir(stream);
    if (!keyed) return nullptr;
    fresh.key(st);
    if (const listing* same = kept_of(st)) drop(same); // listed by another name
    if (kept_.size() >= kept_at_most) kept_.erase(kept_.begin());
    kept_.push_back(std::move(fresh));
    return &kept_.back();
}

// The names of `dir` as they stand; nullptr when it cannot be listed. A
// directory listed before by this name is looked at to see whether its
// listing still holds; one never listed by it is simply listed.
const listing* posix_tree::listing_of(const std::string& dir) {
    auto by_name =
        std::find_if(kept_.begin(), kept_.end(), [&](const listing& l) { return l.dir == dir; });
    if (by_name != kept_.end()) {
        struct stat st;
        if (stat(dir.c_str(), &st) == 0 && by_name->current(st)) return &*by_name;
        kept_.erase(by_name);
    }
    return list(dir);
}

std::string posix_tree::listed_case_match(const std::string& dir, const std::string& name,
                                          bool* listed) {
    const listing* names = listing_of(dir);
    *listed = names != nullptr;
    if (!names) return {};
    std::string best;
    for (const std::string& entry : names->names)
        if (same_but_case(entry, name) && (best.empty() || entry < best)) best = entry;
    return best;
}

listing_change::listing_change(posix_tree& tree, const std::string& dir, bool just_listed)
    : tree_(tree), dir_(dir) {
    if (tree_.kept_.empty()) return; // nothing to keep up to date
    if (just_listed) {
        for (const listing& l : tree_.kept_)
            if (l.dir == dir_) {
                kept_ = true;
                device_ = l.device;
                inode_ = l.inode;
            }
        if (kept_) return;
    }
    struct stat st;
    if (stat(dir_.c_str(), &st) != 0) {
        tree_.forget_listings(); // which listing it is cannot be told
        return;
    }
    const listing* before = tree_.kept_of(st);
    if (!before) return;
    if (!before->current(st)) {
        tree_.drop(before);
        return;
    }
    kept_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

void listing_change::made(const std::string& gone, const std::string& made) {
    if (!kept_) return;
    kept_ = false;
    struct stat st;
    const bool looked = stat(dir_.c_str(), &st) == 0;
    listing* after = nullptr;
    for (listing& l : tree_.kept_)
        if (l.device == device_ && l.inode == inode_) after = &l;
    if (!after) return;
    if (!looked || !after->is(st)) {
        tree_.drop(after);
        return;
    }
    auto& names = after->names;
    if (!gone.empty()) names.erase(std::remove(names.begin(), names.end(), gone), names.end());
    if (!made.empty() && std::find(names.begin(), names.end(), made) == names.end())
        names.push_back(made);
    after->key(st);
}

} // namespace posix_internal
