// Current drive, current directory and free space.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/dos_internal.h"

using namespace dos_internal;

int dos_getdisk() {
    return current_drive();
}

void dos_setdisk(int drive) {
    if (failing(dos_service::setdisk) || !mapped(drive)) return;
    if (drive == current_drive()) return;
    // A drive's directory may have gone since it was recorded: fall back to its root.
    const std::string target = drive_dir(drive);
    if (target.empty() || chdir(target.c_str()) != 0)
        if (chdir(drive_root(drive).c_str()) != 0) return;
    enter_drive(drive);
}

int dos_getcurdir(int drive, std::string& dir) {
    if (failing(dos_service::getcurdir)) return -1;
    int number = drive == 0 ? current_drive() : drive - 1;
    if (!mapped(number)) return -1;
    const std::string native = drive_dir(number);
    if (native.empty()) return -1; // not known
    std::string below = below_root(number, native);
    // A name holding "\" would lead elsewhere once in the DOS form.
    if (below.find('\\') != std::string::npos) return -1;
    for (char& c : below)
        if (c == '/') c = '\\';
    dir = below;
    return 0;
}

int dos_chdir(const char* path) {
    if (failing(dos_service::chdir)) return -1;
    dos_name target;
    if (!resolve_dos_name(path, target) || !target.has_path) return -1;
    struct stat st;
    if (!file_of(target.at, &st) || !S_ISDIR(st.st_mode)) return -1;
    if (target.drive != current_drive()) {
        set_drive_dir(target.drive, target.at.shown); // DOS only notes another drive's directory
        return 0;
    }
    if (chdir(target.at.call.c_str()) != 0) return -1;
    enter_drive(target.drive);
    return 0;
}

int64_t dos_freespace() {
    if (failing(dos_service::freespace)) return -1;
    if (dos_test_seams().freespace) return dos_test_seams().freespace();
    struct statvfs fs;
    if (statvfs(".", &fs) != 0) return -1;
    // 64-bit product: the blocks times block size of a modern disk overflow 32 bits.
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}
