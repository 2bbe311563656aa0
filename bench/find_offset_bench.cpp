// The table search against a plain read of the same file, side by side, and
// the search's peak heap use for a small and a large host.
//
// The worst case for the search is a table at the start of the file: every
// block is read and scanned. Both contenders read through the file services
// in blocks of the same size, warmed the same way and run alternately.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/host.h"
#include "sample/sample_host.h"

namespace {

// Heap accounting: every operator new records its size in front of the block.
size_t heap_now = 0, heap_peak = 0;

void* counted_alloc(size_t size) {
    auto* raw = static_cast<size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!raw) throw std::bad_alloc();
    *raw = size;
    heap_now += size;
    heap_peak = std::max(heap_peak, heap_now);
    return reinterpret_cast<char*>(raw) + sizeof(std::max_align_t);
}

void counted_free(void* p) {
    if (!p) return;
    auto* raw = reinterpret_cast<size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
    heap_now -= *raw;
    std::free(raw);
}

} // namespace

void* operator new(size_t size) {
    return counted_alloc(size);
}
void* operator new[](size_t size) {
    return counted_alloc(size);
}
void operator delete(void* p) noexcept {
    counted_free(p);
}
void operator delete[](void* p) noexcept {
    counted_free(p);
}
void operator delete(void* p, size_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    counted_free(p);
}

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// A host of `size` bytes whose table lies at its very start, written in
// pieces. Its filler holds no zero byte, or, like a real executable, runs of
// zeros (64 of every 256 bytes).
bool write_big_host(const std::string& path, size_t size, bool zero_runs = false) {
    sample_host piece;
    piece.size = 1 << 20;
    piece.offset = -1000;
    std::vector<uint8_t> filler = sample_host_bytes(piece);
    if (zero_runs)
        for (size_t i = 0; i < filler.size(); ++i)
            if (i % 256 >= 192) filler[i] = 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size; done += filler.size()) {
        std::vector<uint8_t> bytes(filler.begin(),
                                   filler.begin() + std::min(filler.size(), size - done));
        // In the first block the search scans: the stretch before it never is.
        if (done == 0)
            place_sample_table(bytes, static_cast<long>((size + 40) % search_block) + 10,
                               sample_host::default_regions(), 4);
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    return std::fclose(f) == 0 && ok;
}

double time_search(int32_t* found) {
    reset_host_state();
    auto start = clock_type::now();
    *found = find_offset();
    return seconds_since(start);
}

double time_plain_read(long* total) {
    auto start = clock_type::now();
    int handle = dos_open_read("VUDIDU.EXE");
    auto buffer = std::make_unique<uint8_t[]>(search_block);
    *total = 0;
    for (long got; (got = dos_read(handle, buffer.get(), search_block)) > 0;)
        *total += got;
    dos_close(handle);
    return seconds_since(start);
}

// Warms both once, then alternates; best and median of each are compared.
void compare(const char* filler) {
    int32_t found = 0;
    long total = 0;
    time_search(&found);
    time_plain_read(&total);
    const int rounds = 7;
    std::vector<double> search, plain;
    for (int i = 0; i < rounds; ++i) {
        search.push_back(time_search(&found));
        plain.push_back(time_plain_read(&total));
    }
    std::sort(search.begin(), search.end());
    std::sort(plain.begin(), plain.end());
    std::printf("table search over a 256 MiB host, %s; table at offset %d (every block read)\n",
                filler, found);
    std::printf("  search:     best %.1f ms, median %.1f ms\n", search[0] * 1e3,
                search[rounds / 2] * 1e3);
    std::printf("  plain read: best %.1f ms, median %.1f ms (%ld bytes)\n", plain[0] * 1e3,
                plain[rounds / 2] * 1e3, total);
    std::printf("  ratio search / plain read: best %.2f, median %.2f (goal <= 1.2)\n",
                search[0] / plain[0], search[rounds / 2] / plain[rounds / 2]);
}

size_t search_peak(size_t host_size, const std::string& dir) {
    const std::string path = dir + "/VUDIDU.EXE";
    if (!write_big_host(path, host_size)) return 0;
    reset_host_state();
    find_offset(); // the services' own first-use setup is not the search's
    reset_host_state();
    size_t base = heap_now;
    heap_peak = heap_now;
    int32_t found = find_offset();
    size_t peak = heap_peak - base;
    std::printf("  host %4zu MiB: table at %d, peak heap of the search %zu bytes\n",
                host_size >> 20, found, peak);
    return peak;
}

} // namespace

int main() {
    char tmpl[] = "/tmp/dovariz-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    if (chdir(dir.c_str()) != 0) return 1;
    unsetenv("DOVARIZ_DRIVES");
    dos_reset();

    const size_t big = size_t(256) << 20;
    if (!write_big_host(dir + "/VUDIDU.EXE", big)) {
        std::fprintf(stderr, "cannot write the host in %s\n", dir.c_str());
        return 1;
    }

    compare("filler without zero bytes");
    if (!write_big_host(dir + "/VUDIDU.EXE", big, true)) return 1;
    compare("filler with runs of zeros, like an executable");

    std::printf("peak heap of the search (block buffer %d bytes)\n", search_block);
    size_t small_peak = search_peak(size_t(1) << 20, dir);
    size_t big_peak = search_peak(big, dir);
    std::printf("  %s\n",
                small_peak == big_peak ? "the same for both hosts" : "DIFFERS between the hosts");

    std::filesystem::remove_all(dir);
    return 0;
}
