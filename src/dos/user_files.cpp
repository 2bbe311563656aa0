// Scheme files named by the user, read and written with POSIX calls.
#include "dos/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// One write may take only part of the text, so the loop resumes at the first byte not yet out.
// Empty text succeeds without a write.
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

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads errno, so it has to run before any cleanup call that could change it.
std::string failure() {
    return std::strerror(errno);
}

} // namespace

// Returns 0 when the whole input is in `text`, 1 on an error told in `why`, and 2 when the input
// exceeds `limit`, with `why` left alone. After 1 or 2 `text` may hold a partial read.
int user_read_file(const std::string& path, std::size_t limit, std::string& text,
                   std::string& why) {
    text.clear();
    const bool standard_input = path == "-";
    int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = failure();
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
        // Tested after the append: exactly `limit` bytes pass, and `text` can overshoot by at most
        // one buffer.
        if (text.size() > limit) {
            result = 2; // the rest is not read: it is too large already
            break;
        }
    }
    if (!standard_input) close(fd);
    return result;
}

bool user_write_file(const std::string& path, const std::string& text, std::string& why) {
    if (path == "-") {
        if (write_all(STDOUT_FILENO, text)) return true;
        why = failure();
        return false;
    }
    struct stat st;
    mode_t mode = 0;
    if (lstat(path.c_str(), &st) == 0) {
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
        // The mask can only be read by setting it, hence the second call to put it back. A mask of
        // 022 gives a new file mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string directory = directory_of(path);
    // In the target's own directory, because rename cannot cross file systems.
    std::string temporary = directory + "/.dovariz-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        why = failure();
        return false;
    }
    // mkstemp creates the file as 0600, so the mode is set here. The data is flushed before the
    // rename gives it the final name.
    bool written = fchmod(fd, mode) == 0 && write_all(fd, text) && fsync(fd) == 0;
    if (!written) why = failure();
    // A close error is reported only when no earlier step failed, which keeps the first reason.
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
    int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir); // the new name outlives a power cut where the system allows it
        close(dir);
    }
    return true;
}
