// The least a process can do to search a host: read the blocks the table
// search reads, in the order it reads them, and nothing else. The benchmarks
// run it beside `dovariz` as the floor of a whole search process.
//
//   plain_reader FILE
//
// The order is the search's: blocks of 30720 bytes tiling the file backwards
// from 40 bytes short of its end, read in runs of 32 blocks, each run front to
// back after one seek, the runs from the end of the file backwards. Built
// with nothing but the C library's system calls (and statically, where the
// build can), so that its start costs what a process's start must.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr int64_t block = 30720;
constexpr int64_t run_span = block * 32;
alignas(64) unsigned char buffer[block];

bool read_block(int fd) {
    for (int64_t got = 0; got < block;) {
        const ssize_t n = read(fd, buffer + got, static_cast<size_t>(block - got));
        if (n < 0) return false;
        if (n == 0) break;
        got += n;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    const int64_t size = lseek(fd, 0, SEEK_END);
    if (size < 0) return 1;
    for (int64_t last = size - block + 40; last >= 0; last -= run_span) {
        int64_t first = last - run_span + block;
        if (first < 0) first = last % block;
        if (lseek(fd, first, SEEK_SET) != first) return 1;
        for (int64_t start = first; start <= last; start += block)
            if (!read_block(fd)) return 1;
    }
    return close(fd) == 0 ? 0 : 1;
}
