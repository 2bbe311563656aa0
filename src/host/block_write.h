// Writes of more than the region being edited, in the same one transaction
// as write_changes: the regions of a scheme file, and an undo.
#pragma once

#include <cstdint>

#include "formats/history.h"
#include "host/host.h"

// write_changes, with what wrote it named for the history (a scheme keyword
// or the editor; the restore mode is always the restore).
write_report write_changes(host_store& store, region r, const region_record& record,
                           write_mode mode, write_kind kind);

// Writes the records of `block` (160 bytes) whose regions are set in
// `regions` (bit n - 1: region n) into the host with a backup, all or none;
// the saved colours name region `saved` as the one written last. Only the
// records that differ from the host's are written, and *changed gets their
// regions; when the host holds them all already (*changed 0) nothing is
// written at all: no backup, no saved colours, no history.
write_report write_regions(host_store& store, write_kind kind, const uint8_t* block, int regions,
                           region saved, int* changed);

// Writes back the state before the current one of the history, with a
// backup. `written` (160 bytes) gets the colours written, *regions the
// regions that changed (bit n - 1: region n). nothing_to_undo when the host
// holds the first colours of its history; unavailable also when there is no
// history, or it is damaged or another host's (the outcome's note says which).
write_report undo_changes(host_store& store, uint8_t* written, int* regions, region saved);
