// Writes a synthetic VUDIDU.EXE for trying the editor:
//   make_sample_host FILE [--version 2|3|4] [--size BYTES] [--offset BYTES]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sample/sample_host.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--version 2|3|4] [--size BYTES] [--offset BYTES]\n",
                     argv[0]);
        return 2;
    }
    sample_host host;
    // Options come as name and value pairs: argv[i] names the option, argv[i + 1] holds its value,
    // and the loop condition guarantees that the value exists.
    for (int i = 2; i + 1 < argc; i += 2) {
        long value = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--version") == 0)
            host.version = static_cast<int>(value);
        else if (std::strcmp(argv[i], "--size") == 0)
            host.size = static_cast<size_t>(value);
        else if (std::strcmp(argv[i], "--offset") == 0)
            host.offset = value;
        else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    // A table that would start too near the end moves to the middle: --size 100000 with the
    // default offset gives 150200 > 100000, so the offset becomes 50000.
    if (host.offset + 200 > static_cast<long>(host.size))
        host.offset = static_cast<long>(host.size) / 2;
    if (!write_sample_host(argv[1], host)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
