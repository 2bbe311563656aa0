// The one reader of terminal input: bytes from a source, decoded into DOS key
// bytes (one at a time, as getch hands them out) and mouse events. The
// terminal reads the real terminal through it; tests and fuzz targets read
// scripted bytes, cut into reads as they like, through the same reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/input_event.h"
#include "console/keys.h"

namespace con {

// Where the reader's bytes come from.
class byte_source {
  public:
    // How long a read may wait: for the next key (for ever), or for the rest
    // of a key that may still be arriving (a short time).
    enum class wait { for_next_key, for_rest_of_key };
    enum class result {
        bytes,     // appended to `into` what came (perhaps nothing, after a signal)
        timed_out, // nothing came in the short wait
        ended,     // appended what came, and nothing will come after it
    };
    virtual result read(std::string& into, wait how) = 0;

  protected:
    ~byte_source() = default;
};

// What a decoder fault would have been, had the reader not stepped over it:
// a key that took no byte with nothing more to come, took more bytes than
// there were, or was not one byte or 0 and a scan code. The fuzz target
// checks that none ever happens.
struct decoder_faults {
    bool stalled = false, overran = false, malformed = false;
    bool any() const { return stalled || overran || malformed; }
};

class key_reader {
  public:
    explicit key_reader(key_options options = {}) : options_(std::move(options)) {}

    // The next key byte (0-255) or mouse event (at its 1-based terminal
    // position); end_of_keys once the source has ended and everything it
    // gave is handed out. A lone Esc, or half a sequence, is waited on for
    // the source's short wait before it is taken as it stands.
    input_event next(byte_source& source);

    // Forgets what it holds, as at start.
    void clear();

    size_t held() const { return held_.size() - start_; }
    size_t mouse_reports() const { return mouse_reports_; } // framed, events or not
    const decoder_faults& faults() const { return faults_; }

  private:
    // Takes the key decoded from the front of what is held.
    void take(decoded_key key, std::optional<mouse_event>& event);
    // Reads on, after dropping what has been decoded.
    byte_source::result read_more(byte_source& source, byte_source::wait how);

    key_options options_;
    std::string held_; // bytes read; those from start_ on are not yet decoded
    size_t start_ = 0;
    // The DOS bytes of the key decoded last (one, or 0 and a scan code) not
    // yet handed out: ready_[next_ready_] up to ready_count_.
    std::array<uint8_t, 2> ready_{};
    size_t ready_count_ = 0, next_ready_ = 0;
    bool ended_ = false;
    size_t mouse_reports_ = 0;
    decoder_faults faults_;
};

} // namespace con
