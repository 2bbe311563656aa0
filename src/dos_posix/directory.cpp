// Current drive, current directory and free space.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "dos_posix/posix_files.h"
#include "dos_posix/posix_tree.h"

using namespace posix_internal;

posix_files::posix_files() : tree_(std::make_unique<posix_tree>()) {}

posix_files::~posix_files() = default;

void posix_files::forget_listings() {
    tree_->forget_listings();
}

int posix_files::getdisk() {
    return tree_->current_drive();
}

void posix_files::setdisk(int drive) {
    if (failing(dos_service::setdisk) || !tree_->mapped(drive)) return;
    if (drive == tree_->current_drive()) return;
    // A drive's directory may have gone since it was recorded: fall back to its root.
    const std::string target = tree_->drive_dir(drive);
    if (target.empty() || ::chdir(target.c_str()) != 0)
        if (::chdir(tree_->drive_root(drive).c_str()) != 0) return;
    tree_->enter_drive(drive);
}

int posix_files::getcurdir(int drive, std::string& dir) {
    if (failing(dos_service::getcurdir)) return -1;
    int number = drive == 0 ? tree_->current_drive() : drive - 1;
    if (!tree_->mapped(number)) return -1;
    const std::string native = tree_->drive_dir(number);
    if (native.empty()) return -1; // not known
    std::string below = tree_->below_root(number, native);
    // A name holding "\" would lead elsewhere once in the DOS form.
    if (below.find('\\') != std::string::npos) return -1;
    for (char& c : below)
        if (c == '/') c = '\\';
    dir = below;
    return 0;
}

int posix_files::chdir(const char* path) {
    if (failing(dos_service::chdir)) return -1;
    dos_name target;
    if (!tree_->resolve_dos_name(path, target) || !target.has_path) return -1;
    struct stat st;
    if (!file_of(target.at, &st) || !S_ISDIR(st.st_mode)) return -1;
    if (target.drive != tree_->current_drive()) {
        tree_->set_drive_dir(target.drive,
                             target.at.shown); // DOS only notes another drive's directory
        return 0;
    }
    if (::chdir(target.at.call.c_str()) != 0) return -1;
    tree_->enter_drive(target.drive);
    return 0;
}

int64_t posix_files::freespace() {
    if (failing(dos_service::freespace)) return -1;
    if (seams().freespace) return seams().freespace();
    struct statvfs fs;
    if (statvfs(".", &fs) != 0) return -1;
    // 64-bit product: the blocks times block size of a modern disk overflow 32 bits.
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

bool posix_files::resolve(const char* name, std::string& shown) {
    dos_name resolved;
    if (!tree_->resolve_dos_name(name, resolved)) return false;
    shown = resolved.at.shown;
    return true;
}
