// The hash that ties DOVARIZ.JNL to the bytes of VUDIDU.BAK, and that seals
// the journal's own fields: 64 bits over a stream of bytes, taken 8 at a time
// in four lanes, so that hashing a copy costs a small part of reading it.
// The value is the same however the stream is cut into pieces (a read may
// return any number of bytes): the bytes of an unfinished stripe wait in the
// hasher for the next piece.
#pragma once

#include <cstdint>

class content_hash {
  public:
    content_hash();
    // Continues the hash over `count` bytes (none when count <= 0).
    void add(const uint8_t* bytes, long count);
    // The hash of every byte added so far; the hasher can go on after it.
    uint64_t value() const;

  private:
    static constexpr int lane_count = 4;
    static constexpr int stripe = 8 * lane_count; // bytes that advance every lane once

    uint64_t lanes_[lane_count];
    uint8_t waiting_[stripe] = {}; // the start of a stripe not yet whole
    int waiting_count_ = 0;
    uint64_t total_ = 0; // bytes added
};

// The hash of `count` bytes in one piece.
uint64_t content_hash_of(const uint8_t* bytes, long count);
