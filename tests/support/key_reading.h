// The terminal reader's way with the key decoder, for the tests and the key
// fuzz target: the bytes arrive `chunk` at a time; what has arrived is decoded
// as if more may come, and read on when the decoder asks to wait; once
// everything has arrived the rest is taken as it stands.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/keys.h"

struct key_reading {
    std::vector<uint8_t> dos; // the DOS key bytes, in order
    size_t taken = 0;         // input bytes taken (all of them, unless stalled)
    size_t most_held = 0;     // the most bytes held undecoded at once
    bool stalled = false;     // a call took no byte with nothing more to come
    bool overran = false;     // a key said it took more bytes than there were
    bool malformed = false;   // a key other than nothing, one byte, or 0 and a scan code
    size_t mouse_reports = 0; // mouse reports framed (each is no key)
};

inline key_reading read_keys(std::string_view all, size_t chunk, con::key_options options = {}) {
    key_reading r;
    // What has arrived and is not yet taken: all[begin, fed).
    size_t begin = 0, fed = 0;
    bool wants_more = false;
    for (;;) {
        if ((begin == fed || wants_more) && fed < all.size())
            fed += std::min(chunk, all.size() - fed);
        wants_more = false;
        if (begin == fed) break;
        const std::string_view input = all.substr(begin, fed - begin);
        r.most_held = std::max(r.most_held, input.size());
        con::decoded_key key = con::decode_key(input, fed < all.size(), options);
        if (key.used == 0) {
            if (fed < all.size()) {
                wants_more = true;
                continue;
            }
            key = con::decode_key(input, false, options);
        }
        if (key.used > input.size()) r.overran = true;
        if (key.dos.size() > 2 || (key.dos.size() == 2 && key.dos[0] != 0)) r.malformed = true;
        if (key.mouse && !key.dos.empty()) r.malformed = true;
        if (key.used == 0 || key.used > input.size()) {
            r.stalled = key.used == 0;
            break;
        }
        r.dos.insert(r.dos.end(), key.dos.begin(), key.dos.end());
        r.mouse_reports += key.mouse ? 1 : 0;
        options.in_long_sequence = key.in_long_sequence;
        begin += key.used;
    }
    r.taken = begin;
    return r;
}
