// Crash states of a recorded run, for the power-cut test: the file calls of
// one run in a directory (a medium of support/crash_media.h: a directory of
// the machine's file system, or a FAT directory inside a disk image) are
// recorded through the file services' observer, under the names the
// services give them, and from them the states that a power cut at each
// call could leave on the medium are built, under this persistence model:
//
//   - A file's bytes and its modification time reach the medium at its
//     fsync. Until then any of its writes may be lost, each 512-byte sector
//     of a write on its own (a torn write), in any order; the modification
//     time is that of the last flush or of any change since (a write sets it
//     to the time of the write, which no file had before).
//   - Names (create, rename, unlink) reach the medium at the directory's
//     flush. Until then any of them may be lost; those kept happen in their
//     order.
//
// Inside an image the model is the same, at the level of these calls: a
// name's change reaches the medium at fsync_dir, a file's data and date at
// its fsync. The image services flush the whole image file at either, so
// they make a state durable sooner than the model assumes; but what the
// volume writes for one call (its FAT sectors, directory entry and data)
// is taken to reach the medium as one, so a state is always a sound volume
// holding these files, and a cut between two of those sector writes is not
// among the states. Dates there are the entries' (two-second steps).
//
// Every state after the last call is the run's end state, all of it flushed.
#pragma once

#include <time.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_files.h"

namespace crash {

using bytes = std::vector<uint8_t>;

// A write to a file that never had it: the time a write stamps a file with.
constexpr timespec write_time{1999999999, 1};

struct file_state {
    bytes content;
    timespec mtime{};
};
// A directory as a power cut leaves it: each name and what it holds.
using dir_state = std::map<std::string, file_state>;

// One recorded call that changes what the medium may hold.
struct event {
    enum class kind { create, write, stamp, fsync, rename, unlink, fsync_dir };
    kind what = kind::write;
    int file = -1;        // the file's own number (write, stamp, fsync, create)
    std::string name, to; // names in the directory (create, rename, unlink)
    int64_t offset = 0;
    bytes data;
    timespec mtime{};
};

struct trace {
    dir_state start; // the directory before the run
    std::map<std::string, int> start_files;
    std::vector<event> events;
};

class medium;

// Records the calls made in the directory of `where` while `run` runs, with
// the program made by `ready` over the services it returns (after the
// directory was read as the run finds it). A file is followed from the name
// it is opened by to its handles, so that only the directory's names tell
// files apart.
trace record(const medium& where, const std::function<dos_files&()>& ready,
             const std::function<void()>& run);

// The states a power cut right after the first `calls` events could leave:
// all unflushed changes lost, all kept, and `samples` random mixtures.
std::vector<dir_state> states_after(const trace& t, size_t calls, int samples,
                                    std::mt19937& random);

// What the checker holds each state to.
struct invariant {
    bytes original, patched; // the host before and after the run
    timespec date{};         // the host's date, which must never change
    std::string host = "VUDIDU.EXE";
};

// The host is as it was or as patched, with its date; or a whole backup and
// the journal that names it are there for the next run to put it back.
bool host_whole(const dir_state& s, const invariant& inv);
bool hot_backup(const dir_state& s, const invariant& inv);

struct verdict {
    int states = 0;                  // states built and checked
    int recovered = 0;               // of them, states that only the next run made whole
    int patched_kept = 0;            // states after the write ended that stay patched
    std::vector<std::string> faults; // what went wrong, one line per state; 12 end the check
};
// Builds every crash state of `t`, writes it into `where`, checks it, runs
// `next_run` on it (which leaves no services open over `where`) and checks
// it again: whole after the next run, nothing for a check of the volume to
// mend, and patched when the power cut came after `done_after` events (the
// write reported done).
verdict check(const trace& t, const invariant& inv, medium& where, size_t done_after,
              const std::function<void(const dir_state& state)>& next_run, int samples,
              uint32_t seed);

} // namespace crash
