/*
 * Turns terminal bytes into one input event per call. next hands out the bytes of the key decoded
 * last, then decodes from what is held, and reads from the source only when that is empty or stops
 * partway through a key. The undecoded rest and the long-sequence flag carry over between calls.
 */
#include "console/key_reader.h"

#include <string_view>
#include <utility>

namespace con {

// The mouse report count and the recorded faults survive this.
void key_reader::clear() {
    held_.clear();
    start_ = 0;
    ready_count_ = next_ready_ = 0;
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
    if (key.used > held()) {
        faults_.overran = true;
        key.used = held();
    }
    // Also keeps the copy below within the two slots of ready_, which next has emptied before the
    // call.
    const bool well_formed = key.dos.size() < 2 || (key.dos.size() == 2 && key.dos[0] == 0);
    if (!well_formed || (key.mouse && !key.dos.empty())) {
        faults_.malformed = true;
        key.dos.clear();
    }
    start_ += key.used; // not erased at once: a paste can hold thousands of keys
    options_.in_long_sequence = key.in_long_sequence;
    for (uint8_t b : key.dos)
        ready_[ready_count_++] = b;
    if (key.mouse) ++mouse_reports_;
    event = key.mouse_action;
}

byte_source::result key_reader::read_more(byte_source& source, byte_source::wait how) {
    held_.erase(0, start_);
    start_ = 0;
    const byte_source::result got = source.read(held_, how);
    if (got == byte_source::result::ended) ended_ = true;
    return got;
}

input_event key_reader::next(byte_source& source) {
    for (;;) {
        // Up arrow, ESC [ A, fills ready_ with 0 and 72, so two calls return them in turn.
        if (next_ready_ < ready_count_) return ready_[next_ready_++];
        ready_count_ = next_ready_ = 0;
        if (held() > 0) {
            const std::string_view rest = std::string_view(held_).substr(start_);
            decoded_key key = decode_key(rest, !ended_, options_);
            if (key.used == 0 && !ended_) {
                // After an end the loop decodes again, now with ended_ set, so nothing more is
                // waited for.
                if (read_more(source, byte_source::wait::for_rest_of_key) !=
                    byte_source::result::timed_out)
                    continue;
                // A fresh view is needed, as read_more has shifted held_ and reset start_.
                key = decode_key(std::string_view(held_).substr(start_), false, options_);
            }
            std::optional<mouse_event> event;
            take(std::move(key), event);
            if (event) return *event;
            continue;
        }
        if (ended_) return end_of_keys;
        read_more(source, byte_source::wait::for_next_key);
    }
}

} // namespace con
