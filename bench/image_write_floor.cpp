// The least a process can do for the effect of a write inside a disk image:
// the same positioned writes, of the same lengths at the same offsets and in
// the same order, and the same flushes of the image file as the program made
// on a run recorded before, with nothing else around them (no search, no
// reading of the volume, no checks). The bytes come from the image as that
// run left it. The image bench runs it beside `dovariz --image DISK SPRING`.
//
//   image_write_floor PLAN SOURCE TARGET
// PLAN: one line per call, "w OFFSET LENGTH", "f" (fsync) or "d" (fdatasync).
// SOURCE is mapped, so that taking the bytes costs no call of its own.
//
// Only the C library's system calls, built statically where the build can,
// so that its start costs what a process's start must.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool replay(std::FILE* plan, const unsigned char* source, long long source_size, int target) {
    char kind = 0;
    long long offset = 0, length = 0;
    while (std::fscanf(plan, " %c", &kind) == 1) {
        if (kind == 'f' || kind == 'd') {
            if ((kind == 'f' ? fsync(target) : fdatasync(target)) != 0) return false;
            continue;
        }
        if (kind != 'w' || std::fscanf(plan, "%lld %lld", &offset, &length) != 2 || offset < 0 ||
            length < 0 || offset > source_size || length > source_size - offset)
            return false;
        const auto count = static_cast<size_t>(length);
        if (pwrite(target, source + offset, count, offset) != static_cast<ssize_t>(count))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::FILE* plan = std::fopen(argv[1], "r");
    const int source = open(argv[2], O_RDONLY | O_CLOEXEC);
    const int target = open(argv[3], O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (!plan || source < 0 || target < 0 || fstat(source, &st) != 0 || st.st_size <= 0) return 1;
    void* mapped = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, source, 0);
    if (mapped == MAP_FAILED) return 1;
    const bool done = replay(plan, static_cast<const unsigned char*>(mapped), st.st_size, target);
    return done && close(target) == 0 ? 0 : 1;
}
