// The host's colour block read whole: what showing, exporting, importing and
// the history of writes work on.
#pragma once

#include <cstdint>

#include "host/host.h"

// Reads the host's region records into `block` (160 bytes; a record the host
// does not have stays zeros) and their number into *regions (3 or 4). Done;
// unavailable: the host or its table not found, or the host not openable;
// short_transfer: the records are not all in the file.
host_result read_colour_block(host_store& store, uint8_t* block, int* regions);
