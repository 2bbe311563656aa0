/*
 * Puts crash states, sets of file names with contents and times, onto two kinds of storage and
 * reads them back. One is a plain directory reached through the system's own file calls; the other
 * is \QM in a FAT disk image, built once with external tools and then accessed through a volume
 * mounted anew for each operation. A state goes in with materialise(), services() opens the
 * program's file services over it, and read() and damage() examine the result. The services must
 * be closed again before the next materialise(), which rewrites the image's tables beneath them.
 */
#include "support/crash_media.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "disk/disk.h"
#include "dos_image/image_files.h"
#include "dos_posix/posix_files.h"
#include "fat_fixture.h"

namespace crash {
namespace {

namespace fs = std::filesystem;

// Paths are compared as text, so symbolic links in the test's directory are resolved first. A
// directory that cannot be resolved is used as given.
std::string real_dir(const std::string& dir) {
    char real[PATH_MAX];
    return realpath(dir.c_str(), real) ? std::string(real) : dir;
}

class directory final : public medium {
  public:
    explicit directory(std::string dir) : dir_(std::move(dir)) {}

    // The last slash splits the path: in /tmp/a, "/tmp/a/X" gives X, while "/tmp/a/b/X" belongs to
    // /tmp/a/b and is refused. So is a path with no slash.
    bool name_of(const std::string& call_path, std::string& name) const override {
        const std::string here = real_dir(dir_);
        const size_t slash = call_path.rfind('/');
        if (slash == std::string::npos || call_path.substr(0, slash) != here) return false;
        name = call_path.substr(slash + 1);
        return true;
    }
    bool is_this(const std::string& call_dir) const override { return call_dir == real_dir(dir_); }

    dir_state read() const override {
        dir_state state;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            struct stat st {};
            if (stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            state[entry.path().filename().string()] = {read_file(entry.path().string()),
                                                       st.st_mtim};
        }
        return state;
    }

    void materialise(const dir_state& state) override {
        // The directory itself is removed and made anew, which leaves a process working in it
        // inside a deleted one; services() therefore enters it again each time.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& [name, file] : state) {
            const std::string path = dir_ + "/" + name;
            // The stream is a temporary that closes at the end of this statement, so its last
            // write comes before the time is set below.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.content.data()),
                       static_cast<std::streamsize>(file.content.size()));
            const timespec times[2] = {file.mtime, file.mtime};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }

    void overwrite(const std::string& name, uint64_t offset, const bytes& data) override {
        const std::string path = dir_ + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool put =
            fd >= 0 && pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset)) ==
                           static_cast<ssize_t>(data.size());
        if (fd >= 0) ::close(fd);
        if (!put) throw std::runtime_error("cannot write " + path);
    }

    std::unique_ptr<dos_files> services() override {
        if (::chdir(dir_.c_str()) != 0) throw std::runtime_error("cannot enter " + dir_);
        return std::make_unique<posix_files>();
    }

    std::string what() const override { return "the directory " + dir_; }

  private:
    std::string dir_;
};

// Debian's tools found wherever they live while it stands, whatever PATH the
// test gave the program.
class tools_on_path {
  public:
    tools_on_path() {
        const char* path = std::getenv("PATH");
        old_ = path ? path : "";
        setenv("PATH", (old_ + ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin").c_str(), 1);
    }
    ~tools_on_path() { setenv("PATH", old_.c_str(), 1); }
    tools_on_path(const tools_on_path&) = delete;
    tools_on_path& operator=(const tools_on_path&) = delete;

  private:
    std::string old_;
};

// A FAT time has no fraction and counts in steps of two seconds, so only a time on an even, whole
// second can come back from an image unchanged.
timespec time_of(const fat_stamp& stamp) {
    return timespec{dos_unpack_time(stamp.date, stamp.time), 0};
}

fat_stamp stamp_of(const timespec& t) {
    fat_stamp stamp;
    dos_pack_time(t.tv_sec, &stamp.date, &stamp.time);
    return stamp;
}

void must(const fat_result& r, const std::string& what) {
    if (!r.ok()) throw std::runtime_error(what + ": " + r.reason);
}

// The image's FAT volume, mounted for the medium's own reading and writing
// past the image's lock: the services do not keep what a file holds, so
// they read what is written here, but they keep the volume's tables, so
// files are only made while no services are open.
struct mounted_volume {
    // Declared before fat, which is mounted over it, so it is built first and destroyed last. Its
    // offsets count from the start of the volume, not of the image.
    file_range range;
    std::unique_ptr<fat_volume> fat;

    mounted_volume(const std::string& path, const disk_volume& volume)
        : range(path, volume.offset, volume.length) {
        fat_result r;
        fat = fat_volume::mount(range, r);
        must(r, path);
    }
};

// About 2 MiB from sector 63, where DOS's FDISK placed C:, FAT16 with clusters
// of one sector, a few more than FAT12 can count.
const test_partition small_c = {1, 63, 4400, "4", "16"};
// About 33 MiB: a few more clusters than FAT16 can count.
const test_partition small_c32 = {1, 63, 68000, "c", "32"};

class image_dir final : public medium {
  public:
    // Formats the image, makes \QM, finds the volume and keeps a copy of the empty state, in that
    // order, since each step builds on the one before.
    image_dir(const scratch_dir& scratch, const std::string& name, image_kind kind)
        : image_(scratch, name), drive_(kind == image_kind::floppy_fat12 ? "A:" : "C:") {
        const tools_on_path tools;
        std::string log;
        if (kind == image_kind::floppy_fat12) {
            if (!image_.format("-F 12", 1440)) throw std::runtime_error("mkfs.fat failed");
        } else {
            const test_partition& c = kind == image_kind::mbr_fat32 ? small_c32 : small_c;
            if (!make_partitioned_disk(image_.path(), (c.start + c.sectors) * 512, {c}, log))
                throw std::runtime_error(log);
            image_.at_offset(c.start * 512, c.sectors * 512);
        }
        if (!image_.mkdir("\\QM")) throw std::runtime_error("mmd failed");
        std::string error;
        if (auto disk = disk_image::open(image_.path(), image_access::read_only, error))
            volume_ = disk->volumes().front();
        else
            throw std::runtime_error(error);
        // What a state is written over: the image up to the end of the first
        // clusters, which hold \QM; the clusters past them are free.
        const mounted_volume v(image_.path(), volume_);
        const fat_layout& layout = v.fat->layout();
        const uint64_t end =
            volume_.offset + layout.data_offset + 32 * uint64_t{layout.cluster_bytes};
        // The allocation tables lie before the data area, so writing this prefix back frees the
        // clusters an earlier state used; its old bytes further on belong to no file. With
        // clusters of 512 bytes only 16384 bytes of the data area are kept, which makes each
        // rewrite short.
        blank_ = read_file(image_.path());
        blank_.resize(static_cast<size_t>(end));
    }

    // Case is ignored in the directory part: "c:\qm\X" gives X. A path no longer than that part
    // would leave an empty name, and "SUB\X" lies a level deeper; both are refused.
    bool name_of(const std::string& call_path, std::string& name) const override {
        const std::string dir = drive_ + "\\QM\\";
        if (call_path.size() <= dir.size() ||
            strncasecmp(call_path.c_str(), dir.c_str(), dir.size()) != 0)
            return false;
        name = call_path.substr(dir.size());
        return name.find('\\') == std::string::npos;
    }
    bool is_this(const std::string& call_dir) const override {
        return strcasecmp(call_dir.c_str(), (drive_ + "\\QM").c_str()) == 0;
    }

    dir_state read() const override {
        // Mounted for this one reading, so the tables come from the image as it stands after the
        // program's run.
        mounted_volume v(image_.path(), volume_);
        dir_state state;
        must(v.fat->list("\\QM",
                         [&](const fat_entry& entry) {
                             if (entry.is_directory()) return true;
                             fat_file file;
                             must(v.fat->open(entry, file), entry.path);
                             bytes content(entry.size);
                             size_t got = 0;
                             must(v.fat->read(file, 0, content.data(), content.size(), got),
                                  entry.path);
                             content.resize(got);
                             state[entry.name] = {std::move(content), time_of(entry.stamp)};
                             return true;
                         }),
             "\\QM");
        return state;
    }

    void materialise(const dir_state& state) override {
        // Comes before the mount, which would otherwise take up the tables of the state being
        // replaced.
        if (!patch_file(image_.path(), 0, blank_))
            throw std::runtime_error("cannot rewrite " + image_.path());
        mounted_volume v(image_.path(), volume_);
        for (const auto& [name, file] : state) {
            const std::string path = "\\QM\\" + name;
            fat_file made;
            must(v.fat->create(path, stamp_of(file.mtime), made), path);
            must(v.fat->write(made, 0, file.content.data(), file.content.size()), path);
            // Set once the content is in, so the state's time stands whatever stamp the write
            // leaves.
            must(v.fat->set_stamp(made, stamp_of(file.mtime)), path);
        }
        // The next run reads what was written from the system's cache: no
        // flush to the disk, which would cost more than the run itself.
    }

    // Goes straight to the file's clusters through the range, so the entry's size and stamp stay
    // as they were.
    void overwrite(const std::string& name, uint64_t offset, const bytes& data) override {
        mounted_volume v(image_.path(), volume_);
        const std::string path = "\\QM\\" + name;
        fat_entry entry;
        fat_file file;
        must(v.fat->find(path, entry), path);
        must(v.fat->open(entry, file), path);
        const fat_layout& layout = v.fat->layout();
        // Byte by byte, so data that crosses into another cluster needs no splitting. at() throws
        // for an offset past the file's last cluster.
        for (size_t i = 0; i < data.size(); ++i) {
            const uint64_t at = offset + i;
            const uint64_t cluster =
                file.clusters.at(static_cast<size_t>(at / layout.cluster_bytes));
            // Clusters are numbered from 2. Offset 1000 with clusters of 512 bytes is byte 488 of
            // the file's second cluster; if that is number 7, the byte lies at data_offset + 5 *
            // 512 + 488 = data_offset + 3048.
            const uint64_t where = layout.data_offset + (cluster - 2) * layout.cluster_bytes +
                                   at % layout.cluster_bytes;
            if (!v.range.write(where, &data[i], 1))
                throw std::runtime_error("cannot write " + path);
        }
    }

    std::unique_ptr<dos_files> services() override {
        std::string error;
        auto files = image_files::open(image_.path(), image_access::read_write, error);
        if (!files) throw std::runtime_error(error);
        if (files->start_in(drive_ + "\\QM") != 0) throw std::runtime_error(files->last_reason());
        return files;
    }

    std::string damage() const override {
        const tools_on_path tools;
        return image_.fsck_complaints();
    }

    std::string what() const override { return drive_ + "\\QM in " + image_.path(); }

  private:
    fat_image image_;
    std::string drive_;
    disk_volume volume_;
    bytes blank_;
};

} // namespace

std::unique_ptr<medium> directory_medium(const std::string& dir) {
    return std::make_unique<directory>(dir);
}

std::unique_ptr<medium> image_medium(const scratch_dir& scratch, const std::string& name,
                                     image_kind kind) {
    return std::make_unique<image_dir>(scratch, name, kind);
}

// The tools are looked for before the image is built, so a missing one gives nullptr here and not
// an exception from the constructor. For a directory, `missing` is left as the caller passed it.
std::unique_ptr<medium> make_medium(const medium_kind& kind, const scratch_dir& scratch,
                                    const std::string& name, std::string& missing) {
    if (!kind.image) return directory_medium(scratch.file(name));
    missing = missing_image_tool();
    if (!missing.empty()) return nullptr;
    return image_medium(scratch, name + ".img", *kind.image);
}

std::string missing_image_tool() {
    const tools_on_path tools;
    return missing_tool({"mkfs.fat", "fsck.fat", "sfdisk", "mmd"});
}

} // namespace crash
