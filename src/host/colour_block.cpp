// Reading the host's whole colour block: every region at once.
#include "host/colour_block.h"

#include <cstring>

#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"

int read_colour_block(uint8_t* block, int* regions) {
    std::memset(block, 0, block_size);
    *regions = 0;
    int64_t table = find_table();
    if (table <= 9) return 1;
    host_file host(dos_open_read("VUDIDU.EXE"));
    if (!host.ok()) return 1;
    const int count = host_region_count();
    if (!read_at(host.get(), table + 40, block, long{record_size} * count)) return 3;
    *regions = count;
    return 0;
}
