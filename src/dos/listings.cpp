// Directory listings kept for matching names without regard to case.
//
// A listing is kept with the directory's device, inode and change times as
// one stat gave them, and used again only while a stat gives the same: a
// stat is far cheaper than a listing, and a name looked up several times in
// one directory (the program's own files, each part of a found host's path)
// would otherwise list it each time. Every create, rename and unlink made
// through the services drops the listings, so the program's own changes are
// always seen. Another process's change moves the directory's times, except
// within the same tick of the file system's clock as a change before the
// listing: the listing is then as old as that tick, no older, as if it had
// been read a moment sooner. A listing only ever chooses a spelling among
// the entries a name could mean, after the exact spelling was looked for on
// the medium itself; what is then done with the name checks the file it
// finds, as it would after a fresh listing.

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
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    std::vector<std::string> names;
};

struct listing_cache {
    std::vector<listing> kept; // the most recently listed last
};

listing_cache cache;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool unchanged(const listing& kept, const struct stat& now) {
    return same_time(kept.modified, now.st_mtim) && same_time(kept.changed, now.st_ctim);
}

// Lists `dir` afresh; the stat that keys it is taken of the directory
// listed, not of whatever the name leads to a moment later.
const listing* list(const std::string& dir) {
    DIR* stream = opendir(dir.c_str());
    if (!stream) return nullptr;
    listing fresh;
    struct stat st;
    const bool keyed = fstat(dirfd(stream), &st) == 0;
    while (const dirent* entry = readdir(stream))
        fresh.names.emplace_back(entry->d_name);
    closedir(stream);
    if (!keyed) return nullptr;
    fresh.device = st.st_dev;
    fresh.inode = st.st_ino;
    fresh.modified = st.st_mtim;
    fresh.changed = st.st_ctim;
    if (cache.kept.size() >= kept_at_most) cache.kept.erase(cache.kept.begin());
    cache.kept.push_back(std::move(fresh));
    return &cache.kept.back();
}

// The names of `dir` as they stand; nullptr when it cannot be listed.
const listing* listing_of(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto kept = std::find_if(cache.kept.begin(), cache.kept.end(), [&](const listing& l) {
        return l.device == st.st_dev && l.inode == st.st_ino;
    });
    if (kept != cache.kept.end()) {
        if (unchanged(*kept, st)) return &*kept;
        cache.kept.erase(kept);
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

std::string listed_case_match(const std::string& dir, const std::string& name) {
    const listing* names = listing_of(dir);
    if (!names) return {};
    std::string best;
    for (const std::string& entry : names->names)
        if (same_but_case(entry, name) && (best.empty() || entry < best)) best = entry;
    return best;
}

void forget_listings() {
    cache.kept.clear();
}

} // namespace dos_internal
