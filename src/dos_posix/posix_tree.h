// Pieces shared by the POSIX file services' own files: the drive table, the
// kept directory listings and DOS path resolution, all held by one
// posix_tree that the services' object owns. Nothing outside src/dos_posix
// uses this.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dos/dos.h"

namespace posix_internal {

constexpr int drive_count = 26; // A .. Z
constexpr int drive_c = 2;

// DOS names (paths.cpp).
bool ascii_iequal(const std::string& a, const std::string& b);
std::string ascii_upper(std::string text);
// Splits on "\" and "/", dropping empty and "." parts; ".." removes the part
// before it but never climbs above the first.
void append_parts(std::vector<std::string>& parts, const std::string& text);
// Splits a native path below a drive's root on "/" only: its parts may hold
// what DOS reads as a separator.
void append_native_parts(std::vector<std::string>& parts, const std::string& native);

// The process's working directory; empty when it cannot be read.
std::string working_directory();

// A native place as the system calls reach it and as it is shown. `call` is
// relative to the working directory when the place lies below it, so that
// every call follows that directory itself even if it is renamed (or fails
// once it is removed) and never reaches another one put in its place;
// `shown` is the absolute path, for messages.
struct located {
    std::string call, shown;
    // What the lookup of the last part found out about its entry, links not
    // followed, so that the call that asked need not look again: nothing
    // (`looked` false) when the part was matched from a listing.
    bool looked = false, there = false;
    struct stat entry {};
    // The last part was matched against a listing of its directory that
    // was current then.
    bool listed = false;
};
located located_at(const std::string& absolute_or_relative);
// The entry at `at` (links not followed) and the file it leads to (links
// followed), as lstat and stat give them; false, errno set, when there is none.
bool entry_of(const located& at, struct stat* st);
bool file_of(const located& at, struct stat* st);

// The directory that holds the entry a call path names, and the entry's name.
std::string parent_of(const std::string& call);
std::string entry_name(const std::string& call);

struct dos_name {
    int drive = -1;        // 0 = A
    bool has_path = false; // anything after the drive letter and colon
    located at;            // where it resolved to
    std::string last;      // last component as resolved ("" for a drive root)
};

// Regular file (links followed) that is not a dot-file; `st` gets its stat.
bool is_ordinary_file(const located& at, const std::string& last, struct stat* st = nullptr);

// File I/O on native paths (file_io.cpp).
// Opens a regular file only, with `flags` (O_CLOEXEC and O_NOCTTY added).
// The open itself never waits (a FIFO would wait for a writer, a device for
// its line), and the file checked is the one opened, so that nothing can be
// swapped in between: a directory fails with EISDIR, anything else that is
// not a regular file with dos_not_regular. -1 then, errno set.
int open_regular(const std::string& native, int flags);
// The identity of a file as stat or lstat gave it.
void fill_identity(const struct stat& st, dos_identity* id);

// A directory's names as one listing gave them, with the directory's device,
// inode and change times as one stat gave them (listings.cpp).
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

struct drive_entry {
    std::string root; // native, absolute, no trailing slash except "/"
    std::string dir;  // its current directory; for the current drive, the working one
};

// A drive and its directory: the current drive when `drive` is -1.
// `working` when the directory is the process's working directory, so that
// names below it can be reached from there.
struct drive_place {
    int drive = -1;
    std::string dir;
    bool working = false;
};

// Where the services stand: the drives, which is current, each one's
// directory, and the listings kept. Made empty; DOVARIZ_DRIVES and the
// working directory are read when it is first asked.
class posix_tree {
  public:
    // Drive table (drives.cpp). Drive numbers here are 0 = A.
    bool mapped(int drive);
    const std::string& drive_root(int drive);
    // The drive's current directory as a native absolute path; empty when it
    // is not known (a working directory that cannot be read). For the current
    // drive this is the process's working directory, read when the services are
    // first used and again after each change of directory they make: the
    // program is the only one that moves it.
    std::string drive_dir(int drive);
    void set_drive_dir(int drive, const std::string& native);
    drive_place place_on(int drive);
    int current_drive();
    // Makes `drive` current after the process has moved into its tree, and
    // reads where the working directory now is.
    void enter_drive(int drive);
    // Drive whose root is the longest component-wise prefix of `native`
    // (an absolute path); -1 when none.
    int drive_of(const std::string& native);
    // `native` below the drive's root, "/" separated, no leading slash.
    std::string below_root(int drive, const std::string& native);

    // Resolves `parts` under `base`, case-insensitively component by
    // component (paths.cpp). `out` gets the result; false when a directory
    // part is missing.
    bool resolve_under(const located& base, const std::vector<std::string>& parts, located& out);
    // Parses and resolves a DOS name against the drive table. False when the
    // drive is not mapped or a directory part does not resolve.
    bool resolve_dos_name(const char* name, dos_name& out);

    // The first entry of the directory `dir` in byte order that equals `name`
    // but for case; "" when there is none or it cannot be listed (listings.cpp).
    // `listed` tells whether a current listing was had.
    std::string listed_case_match(const std::string& dir, const std::string& name, bool* listed);
    // Drops the kept listings: a directory changed in a way not carried into
    // them.
    void forget_listings() { kept_.clear(); }

  private:
    friend class listing_change;

    void load();
    void read_mappings(const std::string& cwd);
    void take_working_directory(const std::string& cwd, int drive);
    std::string case_match(const std::string& dir, const std::string& name, bool* listed);

    const listing* list(const std::string& dir);
    const listing* listing_of(const std::string& dir);
    listing* kept_of(const struct stat& st);
    void drop(const listing* gone);

    bool loaded_ = false;
    drive_entry drives_[drive_count];
    int current_ = drive_c;
    std::vector<listing> kept_; // the most recently listed last
};

// A change the services make to the entries of the directory `dir` (a
// create, rename or unlink), carried into its kept listing so that it need
// not be listed again. Made just before the change; told of it once it has
// succeeded (a change that failed changed nothing). `just_listed` when the
// lookup of the name the change is made by, a moment ago in the same
// service, found the listing of `dir` current: it is not looked at again.
class listing_change {
  public:
    listing_change(posix_tree& tree, const std::string& dir, bool just_listed);
    // `gone` left the directory, `made` entered it; either may be "".
    void made(const std::string& gone, const std::string& made);

  private:
    posix_tree& tree_;
    std::string dir_;
    bool kept_ = false; // a listing was current just before the change
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace posix_internal
