// The media the power-cut test builds its crash states on and runs the
// program over: a directory of the machine's own file system, or a FAT
// directory (\QM) inside a small disk image, made by the test with Debian's
// tools (mkfs.fat, sfdisk, mtools) and checked with fsck.fat.
//
// A state is written into an image as DOS would leave the files after a
// power cut at the level of the file calls: each file whole as the state
// has it, with its entry's date and time, on an otherwise sound volume.
// What a cut in the middle of the volume's own sector writes would leave
// (a FAT sector written and its entry not) is not among the states.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dos/dos_files.h"
#include "support/crash_states.h"

class scratch_dir;

namespace crash {

// A directory of the program's own files and its host.
class medium {
  public:
    virtual ~medium() = default;
    // The name in this directory of a file the services name in a call;
    // false when the file lies elsewhere.
    virtual bool name_of(const std::string& call_path, std::string& name) const = 0;
    // Whether a directory the services name (that of fsync_dir) is this one.
    virtual bool is_this(const std::string& call_dir) const = 0;
    // What the directory holds now (at any time), and a state written into
    // it, emptied first (only while no services over the medium are open).
    virtual dir_state read() const = 0;
    virtual void materialise(const dir_state& state) = 0;
    // Overwrites bytes of a file in place behind the services' back, as a
    // medium that loses a write would leave them.
    virtual void overwrite(const std::string& name, uint64_t offset, const bytes& data) = 0;
    // File services whose current directory is this one, as the program is
    // given them.
    virtual std::unique_ptr<dos_files> services() = 0;
    // What a check of the volume finds to mend; "" when nothing.
    virtual std::string damage() const { return ""; }
    // What the medium is, for messages.
    virtual std::string what() const = 0;
};

// A directory of the machine's file system; services() makes it the
// working directory.
std::unique_ptr<medium> directory_medium(const std::string& dir);

enum class image_kind { floppy_fat12, mbr_fat16, mbr_fat32 };
// \QM on a new disk image `name` in `scratch`: a 1.44 MB floppy (A:\QM), or
// a small MBR disk whose FAT16 or FAT32 C: holds it (C:\QM), each with
// clusters of one sector.
std::unique_ptr<medium> image_medium(const scratch_dir& scratch, const std::string& name,
                                     image_kind kind);
// The tools the image media need, or "" when all are installed.
std::string missing_image_tool();

// The media a test runs on.
struct medium_kind {
    const char* name;                // as a test's name shows it
    std::optional<image_kind> image; // none: a directory
};
inline const medium_kind every_medium[] = {
    {"directory", std::nullopt},
    {"mbr_fat16", image_kind::mbr_fat16},
    {"floppy_fat12", image_kind::floppy_fat12},
    {"mbr_fat32", image_kind::mbr_fat32},
};
// How a test's failure names the medium it ran on.
inline void PrintTo(const medium_kind& kind, std::ostream* out) {
    *out << kind.name;
}
// A medium of `kind` called `name` in `scratch` (a directory there, or an
// image file); nullptr, with the tool in `missing`, when a tool it needs is
// not installed.
std::unique_ptr<medium> make_medium(const medium_kind& kind, const scratch_dir& scratch,
                                    const std::string& name, std::string& missing);

} // namespace crash
