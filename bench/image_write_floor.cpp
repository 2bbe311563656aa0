// The least a process can do for the effect of a write inside a disk image:
// the same positioned writes, of the same lengths at the same offsets and in
// the same order, and the same flushes of the image file as the program made
// on a run recorded before, with nothing else around them (no search, no
// reading of the volume, no checks). The bytes come from the image as that
// run left it. The image bench runs it beside `dovariz --image DISK SPRING`.
//
//   image_write_floor PLAN SOURCE TARGET
// PLAN: one line per call, "w OFFSET LENGTH" or "f".
//
// Only the C library's system calls, built statically where the build can,
// so that its start costs what a process's start must.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

alignas(64) unsigned char buffer[1 << 20];

bool replay(std::FILE* plan, int source, int target) {
    char kind = 0;
    long long offset = 0, length = 0;
    for (int got; (got = std::fscanf(plan, " %c", &kind)) == 1;) {
        if (kind == 'f') {
            if (fsync(target) != 0) return false;
            continue;
        }
        if (kind != 'w' || std::fscanf(plan, "%lld %lld", &offset, &length) != 2 || length < 0 ||
            length > static_cast<long long>(sizeof buffer))
            return false;
        const auto count = static_cast<size_t>(length);
        if (pread(source, buffer, count, offset) != static_cast<ssize_t>(count) ||
            pwrite(target, buffer, count, offset) != static_cast<ssize_t>(count))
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
    if (!plan || source < 0 || target < 0) return 1;
    const bool done = replay(plan, source, target);
    return done && close(target) == 0 ? 0 : 1;
}
