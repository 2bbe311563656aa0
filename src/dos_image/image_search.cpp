// Find-first for ordinary files, and the search along the PATH that the
// first drive's AUTOEXEC.BAT sets.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos_image/autoexec_path.h"
#include "dos_image/image_files.h"

namespace {

// What DOS's find-first of a plain name leaves out: directories, the volume
// label, hidden and system files.
constexpr uint8_t not_ordinary = fat_attribute::directory | fat_attribute::volume_label |
                                 fat_attribute::hidden | fat_attribute::system;

// AUTOEXEC.BAT is read in pieces this large, so that its size does not
// matter.
constexpr std::size_t autoexec_piece = 4096;

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

bool image_files::regular_file_at(const std::string& name, fat_entry& found, place& at) {
    if (!place_of(name.c_str(), at)) return false;
    if (fat_result r = at.on->fat->find(at.path, found); !r.ok()) {
        failed(r);
        return false;
    }
    if (found.attributes & not_ordinary) {
        failed(ENOENT, shown(*at.on, found.path) + " is no ordinary file");
        return false;
    }
    return true;
}

int image_files::findfirst(const char* name, dos_dirent* found) {
    if (refused(dos_service::findfirst)) return -1;
    if (!found || !name) return failed(EINVAL, "nothing to find");
    fat_entry entry;
    place at;
    if (!regular_file_at(name, entry, at)) return -1;
    *found = dos_dirent{};
    found->size = entry.size;
    found->date = entry.stamp.date;
    found->time = entry.stamp.time;
    const std::size_t length = std::min(entry.name.size(), sizeof found->name - 1);
    std::memcpy(found->name, entry.name.data(), length);
    return 0;
}

const std::vector<std::string>& image_files::path_directories() {
    if (path_) return *path_;
    path_.emplace();
    drive& first = drives_.front(); // mounted when the image was opened
    fat_entry entry;
    fat_file file;
    fat_result r = first.fat->find("\\AUTOEXEC.BAT", entry);
    if (r.error == ENOENT || (r.ok() && entry.is_directory()))
        return *path_; // no start-up file: no PATH
    if (r.ok()) r = first.fat->open(entry, file);
    autoexec_path setting;
    std::string piece(autoexec_piece, '\0');
    for (uint64_t at = 0; r.ok() && at < entry.size; at += piece.size()) {
        std::size_t got = 0;
        r = first.fat->read(file, at, piece.data(), piece.size(), got);
        setting.feed(std::string_view(piece).substr(0, got));
    }
    if (!r.ok()) {
        path_failure_ = {r.error, "AUTOEXEC.BAT, which sets PATH, cannot be read: " + r.reason};
        return *path_;
    }
    *path_ = path_entries(setting.finish());
    return *path_;
}

int image_files::searchpath(const char* name, std::string& full) {
    if (refused(dos_service::searchpath)) return -1;
    if (!name || !*name) return failed(ENOENT, "no file named");
    fat_entry entry;
    place at;
    if (regular_file_at(name, entry, at)) {
        full = upper(shown(*at.on, entry.path));
        return 0;
    }
    // What kept the search from looking somewhere (a damaged volume), told
    // when it finds the file nowhere else.
    fat_result trouble;
    const auto note_trouble = [&] {
        if (trouble.ok() && errno != ENOENT && errno != ENOTDIR) trouble = {errno, reason_};
    };
    note_trouble();
    std::vector<std::string> searched;
    for (const std::string& dir : path_directories()) {
        // A directory PATH names twice gives the same answer twice.
        const std::string key = upper(dir);
        if (std::find(searched.begin(), searched.end(), key) != searched.end()) continue;
        searched.push_back(key);
        if (regular_file_at(dir + "\\" + name, entry, at)) {
            full = upper(shown(*at.on, entry.path));
            return 0;
        }
        note_trouble();
    }
    if (!path_failure_.ok()) return failed(path_failure_); // the PATH may have led there
    if (!trouble.ok()) return failed(trouble);
    return failed(ENOENT,
                  std::string(name) + " is neither in the current directory nor along PATH");
}
