// The history of the colours DOVARIZ wrote into one host: every state the
// colour block was in, oldest first, so that a write can be undone. Pure:
// the states and their file form; history_file.cpp keeps it beside the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour.h"

// What wrote a state.
enum class write_kind : uint8_t {
    first,   // none: the colours as DOVARIZ found them before its first write
    editor,  // OK, or Yes in the save question
    keyword, // a scheme keyword
    restore, // the restore keyword
    import,  // import of a scheme file
    outside, // found so: changed by another program, or by a write cut short
    undo,    // never a state's: an undo moves back through the states, adding none
};
const char* write_kind_name(write_kind kind);

struct history_state {
    int64_t time = 0; // when it was written (or found), seconds since 1970
    write_kind kind = write_kind::first;
    uint8_t regions = 0; // bit n - 1: region n differs from the state before it
    std::array<uint8_t, block_size> block{};
};

// What ties a history to one host: where its colour table lies, how many
// regions it has, and the table's lead record, which no write changes.
struct history_owner {
    int64_t table = 0;
    uint8_t regions = 0;
    std::array<uint8_t, record_size> lead{};
    bool operator==(const history_owner&) const = default;
};

// The first state and at least this many of the most recent are kept.
constexpr std::size_t history_recent = 50;

struct history {
    history_owner owner;
    std::vector<history_state> states; // oldest first; states[0] is never dropped
    std::size_t current = 0;           // the state the host holds
    int64_t undone_at = 0;             // when undo last wrote the current state; 0 when it did not
};

// A history whose first state is what the host holds now.
history start_history(const history_owner& owner, const uint8_t* block, int64_t time);

// Keeps the colours the host holds before a write: nothing to do when they
// are the current state; otherwise (changed since, outside DOVARIZ) they
// become the newest state and any undone states go. True when it changed.
bool keep_before_write(history& h, const uint8_t* block, int64_t time);

// A write of `kind` has left the host holding `block`: it becomes the newest
// state, the undone states dropped, as an editor's undo does. A write that
// changed nothing adds nothing.
void record_write(history& h, const uint8_t* block, write_kind kind, int64_t time);

// The state an undo writes back, or nullptr when the current one is the first.
const history_state* undo_target(const history& h);
// The undo has written it: it is the current state now, nothing added.
void record_undo(history& h, int64_t time);

// The bits of the regions (1-4, bit n - 1) whose records differ.
uint8_t changed_regions(const uint8_t* a, const uint8_t* b, int regions);

// The file form: a fixed header, the states, a CRC-32 of everything before it.
std::vector<uint8_t> encode_history(const history& h);
// False when the bytes are not a whole, consistent history.
bool decode_history(const uint8_t* bytes, std::size_t length, history& h);
// The largest file a history can be.
std::size_t largest_history_file();
