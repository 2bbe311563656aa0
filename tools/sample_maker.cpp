// dovariz-sample: makes a synthetic VUDIDU.EXE for trying the editor without
// QM, in a directory or inside a new disk image. Installed with the program
// as `dovariz-sample`:
//   dovariz-sample [--qm3] DIR
//   dovariz-sample [--qm3] --image DISK [--floppy]
//   dovariz-sample --help | -h | --version
// It writes only a new file: a VUDIDU.EXE already in DIR, in any spelling,
// is left alone, since the editor would find that one; so is anything at DISK.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/shown_text.h"
#include "help/help.h"
#include "sample/sample_disk.h"
#include "sample/sample_host.h"

namespace {

const char* const usage =
    "usage: dovariz-sample [--qm3] DIR\n"
    "       dovariz-sample [--qm3] --image DISK [--floppy]\n"
    "       dovariz-sample --help | -h | --version\n"
    "Writes DIR/VUDIDU.EXE, a sample QM host (4.x, or 3.x with --qm3)\n"
    "to try dovariz on; DIR is made if it is not there.\n"
    "With --image, writes the new raw disk image DISK instead: a hard disk whose\n"
    "FAT16 partition C: holds C:\\QM\\VUDIDU.EXE and an AUTOEXEC.BAT with C:\\QM\n"
    "on its PATH, or with --floppy a 1.44 MB floppy A: that holds A:\\QM\\VUDIDU.EXE.\n";

// Prints text on standard output: 0, or 1 with a line on standard error when
// it could not be written.
int print_out(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "dovariz-sample: standard output could not be written: %s\n",
                 std::strerror(errno));
    return 1;
}

// `what` names files from the command line: shown with its control bytes escaped.
int fail(const std::string& what) {
    std::fprintf(stderr, "dovariz-sample: %s\n", con::shown_text(what).c_str());
    return 1;
}

// The name of an entry of `dir` that is VUDIDU.EXE in some spelling, or "".
std::string host_already_in(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return "";
    std::string found;
    while (dirent* entry = readdir(d))
        if (strcasecmp(entry->d_name, "VUDIDU.EXE") == 0) {
            found = entry->d_name;
            break;
        }
    closedir(d);
    return found;
}

// Writes the bytes into a file that did not exist before, never through a
// link; a failed write leaves no file behind.
bool write_new_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = close(fd) == 0 && done == bytes.size();
    if (!ok) {
        int saved = errno;
        unlink(path.c_str());
        errno = saved;
    }
    return ok;
}

// `text` as one word of a shell command line. A name that holds control
// bytes or bytes that are not text is never printed raw: it is written in the
// shell's $'...' form, whose escapes (\e, \xNN, \\) are those the program
// shows such bytes with.
std::string shell_word(const std::string& text) {
    const std::string shown = con::shown_text(text);
    if (shown != text) {
        std::string quoted = "$'";
        for (char c : shown)
            quoted += c == '\'' ? std::string("\\'") : std::string(1, c);
        return quoted + "'";
    }
    if (text.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-") ==
        std::string::npos)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Makes the sample disk image and says how to open the editor on it.
int make_image(const std::string& path, const sample_disk& sample) {
    std::string error;
    if (!write_sample_disk(path, sample, error)) return fail(error);
    const char drive = sample_disk_drive(sample);
    std::printf("%s: a sample %s image whose %c: holds a QM %s host, %c:\\QM\\VUDIDU.EXE.\n"
                "Try the editor on it:\n    dovariz --image %s\n",
                con::shown_text(path).c_str(), sample.floppy ? "1.44 MB floppy" : "hard disk",
                drive, sample.host.version == 3 ? "3.x" : "4.x", drive, shell_word(path).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    sample_host host;
    std::string dir, image;
    bool floppy = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--qm3") {
            host.version = 3;
        } else if (arg == "-h" || arg == "--help") {
            return print_out(usage);
        } else if (arg == "--version") {
            return print_out(std::string("dovariz-sample ") + qmeversion + "\n");
        } else if (arg == "--image" && image.empty() && i + 1 < argc && argv[i + 1][0] != '\0') {
            image = argv[++i];
        } else if (arg == "--floppy") {
            floppy = true;
        } else if (dir.empty() && !arg.empty() && arg[0] != '-') {
            dir = arg;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // One place to write to; --floppy only says what kind of image.
    if (dir.empty() == image.empty() || (floppy && image.empty())) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!image.empty()) return make_image(image, {floppy, host});
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        return fail(dir + ": " + std::strerror(errno));
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dir + ": not a directory");
    std::string there = host_already_in(dir);
    if (!there.empty()) return fail(dir + "/" + there + " is already there; it is left as it is.");

    const std::string path = dir + "/VUDIDU.EXE";
    if (!write_new_file(path, sample_host_bytes(host)) || !stamp_sample_host(path, host))
        return fail(path + ": " + std::strerror(errno));
    std::printf("%s: a sample QM %s host. Try the editor on it:\n    cd %s && dovariz\n",
                con::shown_text(path).c_str(), host.version == 3 ? "3.x" : "4.x",
                shell_word(dir).c_str());
    return 0;
}
