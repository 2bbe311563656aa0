// Scheme files named by the user, read and written with POSIX calls.
#include "dos_posix/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos_posix/posix_files.h"
#include "dos_posix/posix_tree.h"

namespace {

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string failure() {
    return std::strerror(errno);
}

// Gives the new file `fd` the owner and group of the file it replaces, so
// that replacing it, even as root, takes it from nobody. False when they
// cannot be kept (`why` says so).
bool keep_owner(int fd, const struct stat& replaced, std::string& why) {
    struct stat made;
    if (fstat(fd, &made) != 0) {
        why = failure();
        return false;
    }
    if (made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid) return true;
    if (fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return true;
    why = "its owner and group could not be kept (" + failure() + ")";
    return false;
}

} // namespace

int user_read_file(const std::string& path, std::size_t limit, std::string& text,
                   std::string& why) {
    text.clear();
    const bool standard_input = path == "-";
    int fd = standard_input ? STDIN_FILENO : posix_internal::open_regular(path, O_RDONLY);
    if (fd < 0) {
        why = dos_error_text(errno);
        return 1;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        why = std::strerror(EISDIR);
        return 1;
    }
    char buffer[65536];
    int result = 0;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = failure();
            result = 1;
            break;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > limit) {
            result = 2; // the rest is not read: it is too large already
            break;
        }
    }
    if (!standard_input) close(fd);
    return result;
}

bool user_entry(const std::string& path, dos_identity& id) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    posix_internal::fill_identity(st, &id);
    return true;
}

bool user_target(const std::string& path, dos_identity& id) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    posix_internal::fill_identity(st, &id);
    return true;
}

bool user_write_file(dos_files& services, const std::string& path, const std::string& text,
                     std::string& why) {
    if (path == "-") {
        if (write_all(STDOUT_FILENO, text)) return true;
        why = failure();
        return false;
    }
    struct stat st;
    mode_t mode = 0;
    const bool existing = lstat(path.c_str(), &st) == 0;
    if (existing) {
        if (S_ISLNK(st.st_mode)) {
            why = "a link: nothing is written through it";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            why = "not a regular file";
            return false;
        }
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string directory = directory_of(path);
    // The directory gains and may lose entries: listings the POSIX services
    // keep may be of it. Services of another kind share no directory with it.
    if (auto* posix = dynamic_cast<posix_files*>(&services)) posix->forget_listings();
    std::string temporary = directory + "/.dovariz-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        why = failure();
        return false;
    }
    bool written = !existing || keep_owner(fd, st, why);
    if (written) {
        written = fchmod(fd, mode) == 0 && write_all(fd, text) && fsync(fd) == 0;
        if (!written) why = failure();
    }
    if (close(fd) != 0 && written) {
        why = failure();
        written = false;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        why = failure();
        written = false;
    }
    if (!written) {
        unlink(temporary.c_str());
        return false;
    }
    int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (dir >= 0) {
        fsync(dir); // the new name outlives a power cut where the system allows it
        close(dir);
    }
    return true;
}
