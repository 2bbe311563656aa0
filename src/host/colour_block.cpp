// Reading the host's whole colour block: every region at once.
#include "host/colour_block.h"

#include <cstring>

#include "colour/colour.h"
#include "find/find.h"
#include "host/host.h"

// Reads all the host's region records in one transfer. The block and the count are cleared first
// and the count is set last, so after a failure *regions is 0 whatever reached the block, and a
// three-region host leaves record 4 zeros.
host_result read_colour_block(host_store& store, uint8_t* block, int* regions) {
    dos_files& files = store.files;
    std::memset(block, 0, block_size);
    *regions = 0;
    if (!find_table(store).found()) return host_result::unavailable;
    const host_table& table = store.table;
    host_file host(files, files.open_read(host_name(table)));
    if (!host.ok()) return host_result::unavailable;
    const int count = table.regions();
    if (!read_at(files, host.get(), block_offset(table.offset), block, long{record_size} * count))
        return host_result::short_transfer;
    *regions = count;
    return host_result::done;
}
