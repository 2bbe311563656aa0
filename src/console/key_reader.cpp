#include "console/key_reader.h"

#include <utility>

namespace con {

void key_reader::clear() {
    held_.clear();
    ready_.clear();
    ended_ = false;
    options_.in_long_sequence = false;
}

void key_reader::take(decoded_key key, std::optional<mouse_event>& event) {
    // The reader makes progress whatever the decoder says: a byte at least,
    // never more than it holds, and only well-formed keys.
    if (key.used == 0) {
        faults_.stalled = true;
        key = decoded_key{};
        key.used = 1;
    }
    if (key.used > held_.size()) {
        faults_.overran = true;
        key.used = held_.size();
    }
    const bool well_formed = key.dos.size() < 2 || (key.dos.size() == 2 && key.dos[0] == 0);
    if (!well_formed || (key.mouse && !key.dos.empty())) {
        faults_.malformed = true;
        key.dos.clear();
    }
    held_.erase(0, key.used);
    options_.in_long_sequence = key.in_long_sequence;
    ready_.insert(ready_.end(), key.dos.begin(), key.dos.end());
    if (key.mouse) ++mouse_reports_;
    event = key.mouse_action;
}

input_event key_reader::next(byte_source& source) {
    for (;;) {
        if (!ready_.empty()) {
            const int byte = ready_.front();
            ready_.pop_front();
            return byte;
        }
        if (!held_.empty()) {
            decoded_key key = decode_key(held_, !ended_, options_);
            if (key.used == 0 && !ended_) {
                const auto got = source.read(held_, byte_source::wait::for_rest_of_key);
                if (got == byte_source::result::ended) ended_ = true;
                if (got != byte_source::result::timed_out) continue;
                key = decode_key(held_, false, options_);
            }
            std::optional<mouse_event> event;
            take(std::move(key), event);
            if (event) return *event;
            continue;
        }
        if (ended_) return end_of_keys;
        if (source.read(held_, byte_source::wait::for_next_key) == byte_source::result::ended)
            ended_ = true;
    }
}

} // namespace con
