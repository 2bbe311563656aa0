// Reading the host's whole colour block: every region at once.
#include "host/colour_block.h"

#include <cstring>

#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"

int read_colour_block(host_table& table, uint8_t* block, int* regions) {
    std::memset(block, 0, block_size);
    *regions = 0;
    if (!find_table(table).found()) return 1;
    host_file host(dos_open_read(host_name(table)));
    if (!host.ok()) return 1;
    const int count = table.regions();
    if (!read_at(host.get(), block_offset(table.offset), block, long{record_size} * count))
        return 3;
    *regions = count;
    return 0;
}
