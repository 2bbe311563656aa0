// The program's key reader over scripted bytes, for the tests and the key
// fuzz target: the bytes arrive `chunk` at a time, and the last read says that
// nothing will follow it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_reader.h"
#include "console/keys.h"

struct key_reading {
    std::vector<uint8_t> dos;             // the DOS key bytes, in order
    std::vector<con::mouse_event> events; // the mouse events, in order
    size_t taken = 0;                     // input bytes taken (all of them, unless stalled)
    size_t most_held = 0;                 // the most bytes held undecoded at once
    bool stalled = false;                 // a key took no byte with nothing more to come
    bool overran = false;                 // a key said it took more bytes than there were
    bool malformed = false;   // a key other than nothing, one byte, or 0 and a scan code
    size_t mouse_reports = 0; // mouse reports read (each is no key)
};

// The script as a byte source, `chunk` bytes a read.
class scripted_bytes final : public con::byte_source {
  public:
    scripted_bytes(std::string_view all, size_t chunk) : all_(all), chunk_(chunk) {}

    result read(std::string& into, wait) override {
        const size_t n = std::min(chunk_, all_.size() - fed_);
        into.append(all_.substr(fed_, n));
        fed_ += n;
        most_held_ = std::max(most_held_, into.size());
        return fed_ == all_.size() ? result::ended : result::bytes;
    }
    size_t most_held() const { return most_held_; }

  private:
    std::string_view all_;
    size_t chunk_, fed_ = 0, most_held_ = 0;
};

inline key_reading read_keys(std::string_view all, size_t chunk, con::key_options options = {}) {
    key_reading r;
    scripted_bytes source(all, chunk);
    con::key_reader reader(options);
    for (;;) {
        const con::input_event in = reader.next(source);
        if (in.mouse)
            r.events.push_back(*in.mouse);
        else if (in.byte >= 0)
            r.dos.push_back(static_cast<uint8_t>(in.byte));
        else
            break;
    }
    r.taken = all.size() - reader.held();
    r.most_held = source.most_held();
    r.stalled = reader.faults().stalled;
    r.overran = reader.faults().overran;
    r.malformed = reader.faults().malformed;
    r.mouse_reports = reader.mouse_reports();
    return r;
}
