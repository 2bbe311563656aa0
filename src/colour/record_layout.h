// The layout of the colour table's records and of what is made of them: one
// place for every size and place that the colours, the search, the saved
// colours and the history agree on.
#pragma once

// A region record: 40 attribute bytes, of which these belong to no item and
// are 0 in every record the program writes.
constexpr int record_size = 40;
inline constexpr int unused_bytes[] = {6, 7, 30, 31};

// The colour block: the four region records after the table's lead record
// (B&W, Color1, Laptop, Color2).
constexpr int block_size = 4 * record_size;

// The lead record's bytes that the table's signature reads, from its start.
constexpr int lead_bytes_tested = 152;

// DOVARIZ.CLR: the region byte, then the colour block.
constexpr long saved_size = 1 + block_size;

// The bytes of the host held while searching: one block of the signature
// scan.
constexpr int search_block = 30720;
