// The least a process can do for the effect of a write with a backup, with
// the program's own flushes: copy the host to its backup and flush it, put
// the backup's name in place and flush the directory; write a journal of the
// change under a temporary name, flush it, rename it and flush the
// directory; write 40 bytes into the host (those that are there, so that the
// host stays as it was) and flush it; delete the journal and flush the
// directory; delete the backup; then, for a scheme, write the saved colours
// under a temporary name, flush them, rename them and flush the directory
// (a restore reads them instead); last, the history: the one there now read
// and a state added, written the same way as the saved colours (under a
// name of its own, FLOOR.HIS, so as not to disturb the program's). The
// benchmarks run it beside `dovariz SPRING` and `dovariz RESTORE` as the
// floor of a write.
//
//   write_floor OFFSET scheme|restore      (in the directory of VUDIDU.EXE)
//
// Only the C library's system calls, built statically where the build can,
// so that its start costs what a process's start must.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

alignas(64) unsigned char buffer[1 << 17];

bool write_all(int fd, const unsigned char* bytes, long count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, static_cast<size_t>(count));
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

bool flush_directory() {
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dir >= 0 && fsync(dir) == 0 && close(dir) == 0;
}

bool copy_to_backup(int host) {
    const int backup = open("VUDIDU.BA~", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (backup < 0) return false;
    for (ssize_t n; (n = read(host, buffer, sizeof buffer)) != 0;)
        if (n < 0 || !write_all(backup, buffer, n)) return false;
    return fsync(backup) == 0 && close(backup) == 0 && rename("VUDIDU.BA~", "VUDIDU.BAK") == 0 &&
           flush_directory();
}

// What is about to change, where: the record and its offset.
bool write_journal(const unsigned char* record) {
    unsigned char journal[64] = {};
    for (int i = 0; i < 40; ++i)
        journal[i] = record[i];
    const int file = open("DOVARIZ.JN~", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return file >= 0 && write_all(file, journal, sizeof journal) && fsync(file) == 0 &&
           close(file) == 0 && rename("DOVARIZ.JN~", "DOVARIZ.JNL") == 0 && flush_directory();
}

// The saved colours: the region byte and the host's colour block as it now is.
bool save_colours(int host, off_t table) {
    unsigned char saved[161] = {2};
    if (pread(host, saved + 1, 160, table + 40) != 160) return false;
    const int file = open("DOVARIZ.CL~", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return file >= 0 && write_all(file, saved, sizeof saved) && fsync(file) == 0 &&
           close(file) == 0 && rename("DOVARIZ.CL~", "DOVARIZ.CLR") == 0 && flush_directory();
}

// The history as it is, with one more state of 176 bytes, at most 9052
// bytes: the least a process can write to keep the state before the write.
bool save_history(int host, off_t table) {
    static unsigned char history[9052];
    long kept = 0;
    const int old = open("FLOOR.HIS", O_RDONLY | O_CLOEXEC);
    if (old >= 0) {
        for (ssize_t n;
             kept < 9052 - 176 &&
             (n = read(old, history + kept, static_cast<size_t>(9052 - 176 - kept))) > 0;)
            kept += n;
        close(old);
    }
    if (kept < 72) kept = 72;
    if (pread(host, history + kept, 160, table + 40) != 160) return false;
    kept += 176;
    const int file = open("FLOOR.HI~", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return file >= 0 && write_all(file, history, kept) && fsync(file) == 0 && close(file) == 0 &&
           rename("FLOOR.HI~", "FLOOR.HIS") == 0 && flush_directory();
}

// What a restore reads where a scheme saves: the saved colours.
bool read_saved_colours() {
    unsigned char saved[161];
    const int file = open("DOVARIZ.CLR", O_RDONLY | O_CLOEXEC);
    return file >= 0 && read(file, saved, sizeof saved) >= 0 && close(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const bool restore = std::strcmp(argv[2], "restore") == 0;
    const off_t offset = static_cast<off_t>(std::strtoll(argv[1], nullptr, 10));
    const int host = open("VUDIDU.EXE", O_RDWR | O_CLOEXEC);
    if (host < 0 || !copy_to_backup(host)) return 1;
    unsigned char record[40];
    if (pread(host, record, sizeof record, offset) != 40) return 1;
    if (!write_journal(record)) return 1;
    if (pwrite(host, record, sizeof record, offset) != 40 || fsync(host) != 0) return 1;
    if (unlink("DOVARIZ.JNL") != 0 || !flush_directory() || unlink("VUDIDU.BAK") != 0) return 1;
    const bool saved = restore ? read_saved_colours() : save_colours(host, offset);
    return saved && save_history(host, offset) && close(host) == 0 ? 0 : 1;
}
