// Writes of more than the region being edited, in the same one transaction
// as write_changes: the regions of a scheme file, and an undo.
#pragma once

#include <cstdint>

#include "host/history.h"

// write_changes, with what wrote it named for the history (a scheme keyword
// or the editor; a write mode of 2 is always the restore).
int write_changes(char write_mode, write_kind kind);

// Writes the records of `block` (160 bytes) whose regions are set in
// `regions` (bit n - 1: region n) into the host, all or none: write_changes'
// results and outcome.
int write_regions(char write_mode, write_kind kind, const uint8_t* block, int regions);

// Writes back the state before the current one of the history. `written`
// (160 bytes) gets the colours written, *regions the regions that changed
// (bit n - 1: region n). write_changes' results; 1 also when there is no
// history, it is damaged or another host's, or nothing is left to undo (the
// outcome's note says which).
int undo_changes(char write_mode, uint8_t* written, uint8_t* regions);
