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

#include "dos/dos_internal.h"

namespace dos_internal {
namespace {

// Enough for the directories of one path and the one a host was found in.
constexpr size_t kept_at_most = 8;

struct listing {
    std::string dir; // the name it was listed by
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    std::vector<std::string> names;

    bool is(const struct stat& st) const { return device == st.st_dev && inode == st.st_ino; }
    bool current(const struct stat& st) const {
        return is(st) && same_time(modified, st.st_mtim) && same_time(changed, st.st_ctim);
    }
    void key(const struct stat& st) {
        device = st.st_dev;
        inode = st.st_ino;
        modified = st.st_mtim;
        changed = st.st_ctim;
    }
    static bool same_time(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

struct listing_cache {
    std::vector<listing> kept; // the most recently listed last

    listing* of(const struct stat& st) {
        auto found =
            std::find_if(kept.begin(), kept.end(), [&](const listing& l) { return l.is(st); });
        return found == kept.end() ? nullptr : &*found;
    }
    void drop(const listing* gone) { kept.erase(kept.begin() + (gone - kept.data())); }
};

listing_cache cache;

// Lists `dir` afresh, keyed by a stat of the directory listed, not of
// whatever the name leads to a moment later.
const listing* list(const std::string& dir) {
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
    if (const listing* same = cache.of(st)) cache.drop(same); // listed by another name
    if (cache.kept.size() >= kept_at_most) cache.kept.erase(cache.kept.begin());
    cache.kept.push_back(std::move(fresh));
    return &cache.kept.back();
}

// The names of `dir` as they stand; nullptr when it cannot be listed. A
// directory listed before by this name is looked at to see whether its
// listing still holds; one never listed by it is simply listed.
const listing* listing_of(const std::string& dir) {
    auto by_name = std::find_if(cache.kept.begin(), cache.kept.end(),
                                [&](const listing& l) { return l.dir == dir; });
    if (by_name != cache.kept.end()) {
        struct stat st;
        if (stat(dir.c_str(), &st) == 0 && by_name->current(st)) return &*by_name;
        cache.kept.erase(by_name);
    }
    return list(dir);
}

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

std::string listed_case_match(const std::string& dir, const std::string& name, bool* listed) {
    const listing* names = listing_of(dir);
    *listed = names != nullptr;
    if (!names) return {};
    std::string best;
    for (const std::string& entry : names->names)
        if (same_but_case(entry, name) && (best.empty() || entry < best)) best = entry;
    return best;
}

void forget_listings() {
    cache.kept.clear();
}

listing_change::listing_change(const std::string& dir, bool just_listed) : dir_(dir) {
    if (cache.kept.empty()) return; // nothing to keep up to date
    if (just_listed) {
        for (const listing& l : cache.kept)
            if (l.dir == dir_) {
                kept_ = true;
                device_ = l.device;
                inode_ = l.inode;
            }
        if (kept_) return;
    }
    struct stat st;
    if (stat(dir_.c_str(), &st) != 0) {
        forget_listings(); // which listing it is cannot be told
        return;
    }
    const listing* before = cache.of(st);
    if (!before) return;
    if (!before->current(st)) {
        cache.drop(before);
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
    for (listing& l : cache.kept)
        if (l.device == device_ && l.inode == inode_) after = &l;
    if (!after) return;
    if (!looked || !after->is(st)) {
        cache.drop(after);
        return;
    }
    auto& names = after->names;
    if (!gone.empty()) names.erase(std::remove(names.begin(), names.end(), gone), names.end());
    if (!made.empty() && std::find(names.begin(), names.end(), made) == names.end())
        names.push_back(made);
    after->key(st);
}

} // namespace dos_internal
