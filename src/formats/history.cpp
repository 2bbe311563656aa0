/*
 * Keeps a list of colour states with an index to the one the host holds, and turns it into
 * checksummed bytes and back. A caller runs keep_before_write on the block the host holds, writes
 * the host, then calls record_write; both add through append, which cuts the undone states and
 * lets trim bound the length. An undo writes back undo_target's block and then calls record_undo,
 * which moves the index and leaves the states alone. The code relies on states being non-empty and
 * current lying inside it, as start_history and a successful decode_history leave them.
 */
#include "formats/history.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char magic[8] = {'D', 'O', 'V', 'A', 'R', 'I', 'Z', 'H'};
constexpr uint16_t format = 1;
// A state is 16 bytes of fields and then its block; the header is 32 bytes of fields and then the
// lead record. The offsets in encode_history and decode_history must change with these sizes.
constexpr std::size_t header_size = 72, state_size = 176, check_size = 4;
constexpr std::size_t most_states = 1 + history_recent;

uint32_t crc32(const uint8_t* bytes, std::size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t get(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    // Runs from the last byte down, since put writes the lowest byte first: 2C 01 reads as 0x012C,
    // 300.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// Drops the oldest states after the first beyond the most kept. The state
// that now follows the first says what changed since the first.
void trim(history& h) {
    if (h.states.size() <= most_states) return;
    const std::size_t drop = h.states.size() - most_states;
    // With 52 states, one over the 51 kept, states[1] goes and current moves from 51 to 50.
    h.states.erase(h.states.begin() + 1, h.states.begin() + 1 + static_cast<std::ptrdiff_t>(drop));
    h.current = h.current > drop ? h.current - drop : 0;
    h.states[1].regions =
        changed_regions(h.states[0].block.data(), h.states[1].block.data(), h.owner.regions);
}

void append(history& h, const uint8_t* block, write_kind kind, int64_t time) {
    h.states.resize(h.current + 1); // the undone states go
    history_state state;
    state.time = time;
    state.kind = kind;
    state.regions = changed_regions(h.states.back().block.data(), block, h.owner.regions);
    std::memcpy(state.block.data(), block, block_size);
    h.states.push_back(state);
    h.current = h.states.size() - 1;
    h.undone_at = 0;
    trim(h);
}

} // namespace

const char* write_kind_name(write_kind kind) {
    static const char* const names[] = {"first",   "editor", "keyword",
                                        "restore", "import", "outside"};
    // The names follow the order of write_kind; undo has none, so pass only a kind that a state
    // can hold.
    return names[static_cast<int>(kind)];
}

uint8_t changed_regions(const uint8_t* a, const uint8_t* b, int regions) {
    uint8_t changed = 0;
    for (int region = 0; region < regions; ++region)
        if (std::memcmp(a + record_size * region, b + record_size * region, record_size) != 0)
            changed = static_cast<uint8_t>(changed | 1u << region);
    return changed;
}

history start_history(const history_owner& owner, const uint8_t* block, int64_t time) {
    history h;
    h.owner = owner;
    history_state first;
    first.time = time;
    std::memcpy(first.block.data(), block, block_size);
    h.states.push_back(first);
    return h;
}

// With states A, B, C and current at B, a host found holding D leaves A, B, D; a host still
// holding B changes nothing, and C stays.
bool keep_before_write(history& h, const uint8_t* block, int64_t time) {
    if (std::memcmp(h.states[h.current].block.data(), block, block_size) == 0) return false;
    append(h, block, write_kind::outside, time);
    return true;
}

void record_write(history& h, const uint8_t* block, write_kind kind, int64_t time) {
    if (std::memcmp(h.states[h.current].block.data(), block, block_size) == 0) return;
    append(h, block, kind, time);
}

// The pointer leads into h.states and holds until a state is added or dropped; record_undo leaves
// it good.
const history_state* undo_target(const history& h) {
    return h.current == 0 ? nullptr : &h.states[h.current - 1];
}

void record_undo(history& h, int64_t time) {
    if (h.current == 0) return;
    --h.current;
    h.undone_at = time;
}

std::vector<uint8_t> encode_history(const history& h) {
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    put(out, format, 2);
    put(out, h.owner.regions, 1);
    put(out, 0, 1);
    put(out, h.states.size(), 2);
    put(out, h.current, 2);
    put(out, static_cast<uint64_t>(h.owner.table), 8);
    put(out, static_cast<uint64_t>(h.undone_at), 8);
    out.insert(out.end(), h.owner.lead.begin(), h.owner.lead.end());
    for (const history_state& state : h.states) {
        put(out, static_cast<uint64_t>(state.time), 8);
        put(out, static_cast<uint8_t>(state.kind), 1);
        put(out, state.regions, 1);
        put(out, 0, 6);
        out.insert(out.end(), state.block.begin(), state.block.end());
    }
    put(out, crc32(out.data(), out.size()), 4);
    return out;
}

// h is emptied first and may be part filled when this returns false, so use it only on true.
bool decode_history(const uint8_t* bytes, std::size_t length, history& h) {
    h = history{};
    if (length < header_size + state_size + check_size) return false;
    if (std::memcmp(bytes, magic, sizeof magic) != 0 || get(bytes + 8, 2) != format) return false;
    // 16-bit fields: they fit a size_t on every machine.
    const auto count = static_cast<std::size_t>(get(bytes + 12, 2));
    const auto current = static_cast<std::size_t>(get(bytes + 14, 2));
    if (count == 0 || count > most_states || current >= count || bytes[11] != 0) return false;
    // Two states need exactly 72 + 2 * 176 + 4 = 428 bytes. This match keeps the reads below
    // inside the buffer.
    if (length != header_size + count * state_size + check_size) return false;
    if (get(bytes + length - check_size, 4) != crc32(bytes, length - check_size)) return false;
    h.owner.regions = bytes[10];
    if (h.owner.regions < 3 || h.owner.regions > 4) return false;
    h.owner.table = static_cast<int64_t>(get(bytes + 16, 8));
    h.undone_at = static_cast<int64_t>(get(bytes + 24, 8));
    std::memcpy(h.owner.lead.data(), bytes + 32, record_size);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* at = bytes + header_size + i * state_size;
        history_state state;
        state.time = static_cast<int64_t>(get(at, 8));
        // Kind 0 belongs to the first state and to no other; undo lies past outside and is
        // refused. The region bits are taken as they stand and left to check_state_shape.
        if (at[8] > static_cast<uint8_t>(write_kind::outside) || (i == 0) != (at[8] == 0))
            return false;
        state.kind = static_cast<write_kind>(at[8]);
        state.regions = at[9];
        std::memcpy(state.block.data(), at + 16, block_size);
        h.states.push_back(state);
    }
    h.current = current;
    return true;
}

std::size_t largest_history_file() {
    return header_size + most_states * state_size + check_size;
}
