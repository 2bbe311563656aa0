// Finding VUDIDU.EXE, here or along PATH, and its colour table by signature.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/host_io.h"

namespace {

// The bytes of the table's first four records that identify it, relative to
// byte 6 of the lead record: each must be 0, or must not be 0.
struct signature_byte {
    int at;
    bool zero;
};
constexpr signature_byte signature[] = {
    {0, true},   {1, true},    {4, false},  {24, true},  {25, true}, // lead record
    {40, true},  {43, false},  {64, true},  {65, true},              // region 1
    {80, true},  {83, false},  {104, true}, {105, true},             // region 2
    {120, true}, {123, false}, {144, true}, {145, true},             // region 3
};
constexpr int signature_span = 146; // bytes from byte 6 of the lead record to the last tested
constexpr int lead_byte = 6;        // the first tested byte's place in the lead record

bool matches(const uint8_t* at) {
    for (const auto& b : signature)
        if ((at[b.at] == 0) != b.zero) return false;
    return true;
}

// The lowest candidate in the block whose whole signature lies in it, or -1.
// A candidate must begin with a zero byte, so the scan jumps from zero to zero.
long scan_block(const uint8_t* block, long length, long block_start) {
    if (length < signature_span) return -1;
    const uint8_t* end = block + length - signature_span + 1; // one past the last candidate
    for (const uint8_t* at = block; at < end; ++at) {
        at = static_cast<const uint8_t*>(std::memchr(at, 0, end - at));
        if (!at) break;
        // A lead record cannot begin before the file.
        if (block_start + (at - block) - lead_byte < 0) continue;
        if (matches(at)) return at - block;
    }
    return -1;
}

constexpr int32_t no_table = 1; // the search found no table: like a host that cannot be read

} // namespace

int find_vudidu() {
    if (dos_findfirst("VUDIDU.EXE", &info) == 0) return 0;

    std::string found;
    if (dos_searchpath("vudidu.exe", found) != 0) return 1;
    // Cut "\VUDIDU.EXE" off; a root leaves just the drive and colon.
    const size_t name_length = std::strlen("\\VUDIDU.EXE");
    if (found.size() < name_length) return 1;
    std::string dir = found.substr(0, found.size() - name_length);
    if (dos_chdir(dir.c_str()) != 0 && dir.size() < 3) dir += "\\";
    if (dos_chdir(dir.c_str()) != 0) return 2;
    dos_setdisk(dir[0] - 'A');
    dos_findfirst("VUDIDU.EXE", &info);
    return 0;
}

int32_t find_offset() {
    if (Goffset != 0) return Goffset;

    host_file host(dos_open_read("VUDIDU.EXE"));
    if (!host.ok()) {
        if (find_vudidu() != 0) return 1;
        host.reset(dos_open_read("VUDIDU.EXE"));
        if (!host.ok()) return 1;
    }
    long file_size = dos_seek(host.get(), 0, SEEK_END);
    if (file_size < 0) return 2;

    // Blocks tile the file backwards from its end; the last one is 40 bytes
    // short, so that the lead record of a table may begin just before a block.
    auto block = std::make_unique<uint8_t[]>(search_block);
    for (long start = file_size - search_block + 40; start >= 0; start -= search_block) {
        if (dos_seek(host.get(), start, SEEK_SET) != start) return 2;
        long length = read_full(host.get(), block.get(), search_block);
        if (length < 0) return 3;
        long candidate = scan_block(block.get(), length, start);
        if (candidate >= 0) {
            int32_t offset = static_cast<int32_t>(start + candidate - lead_byte);
            // An offset of 9 or less is no usable table; it is not remembered.
            if (offset > 9) Goffset = offset;
            return offset;
        }
    }
    return no_table;
}

int get_info(long* size, char* date, char* time, long* offset) {
    if (find_vudidu() != 0) return 1;
    int32_t found = find_offset();
    *offset = found;
    if (found <= 9) return 1;
    *size = info.size;
    std::snprintf(date, 11, "%u/%u/%u", (info.date >> 5) & 15u, info.date & 31u,
                  80u + (info.date >> 9));
    std::snprintf(time, 9, "%u:%u", info.time >> 11, (info.time >> 5) & 63u);
    return 0;
}
