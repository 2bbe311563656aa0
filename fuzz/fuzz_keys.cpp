// The terminal's key reader over arbitrary input bytes: every key the decoder
// gives makes progress, never reads past the input, and is either nothing,
// one character byte (Ctrl-@ gives 0), or 0 and a scan code; every byte is
// taken; mouse events lie on the terminal; and what the keys and mouse events
// are does not depend on how the bytes were split into reads.
//
// The first byte chooses the locale (bit 0: UTF-8), the size of the reads
// (bits 1-3), whether mouse reports are on (bit 4; a report is read as a
// mouse event or as nothing, never as a key) and how the rest is read (bit 7). With bit 7 clear the
// rest is the input itself. With bit 7 set it is a list of runs, each a count byte, a length byte
// and that many pattern bytes, the pattern repeated 16 x count times (once for a count of 0): so
// that short fuzz inputs reach the long floods a paste brings (thousands of Esc, CSI or UTF-8 lead
// bytes), up to 64 KiB.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "support/key_reading.h"

namespace {

constexpr size_t longest_input = 64 * 1024;
constexpr size_t read_sizes[] = {1, 2, 3, 7, 64, 256, 4096, longest_input};

std::string expand_runs(std::string_view script) {
    std::string out;
    while (script.size() >= 2 && out.size() < longest_input) {
        const size_t count = script[0] == 0 ? 1 : 16 * static_cast<uint8_t>(script[0]);
        size_t length = static_cast<uint8_t>(script[1]);
        script.remove_prefix(2);
        std::string_view pattern = script.substr(0, length);
        script.remove_prefix(pattern.size());
        for (size_t i = 0; i < count && !pattern.empty() && out.size() < longest_input; ++i)
            out.append(pattern);
    }
    if (out.size() > longest_input) out.resize(longest_input);
    return out;
}

// The keys of `input` read `chunk` bytes at a time, checked as the terminal
// reader relies on them: progress on every call, never past the input, a
// well-formed key each time, every byte taken, and no more held at once than
// one read and the longest key beyond it.
key_reading decode_as_read(std::string_view input, size_t chunk, con::key_options options) {
    key_reading r = read_keys(input, chunk, options);
    if (r.stalled || r.overran || r.malformed || r.taken != input.size()) std::abort();
    if (r.most_held > chunk + 64) std::abort();
    for (const con::mouse_event& e : r.events)
        if (e.x < 1 || e.y < 1) std::abort();
    if (r.events.size() > r.mouse_reports) std::abort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    con::key_options options;
    options.utf8 = (flags & 1) != 0;
    options.mouse_reports = (flags & 0x10) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string input = (flags & 0x80) ? expand_runs(rest) : std::string(rest);
    const size_t chunk = read_sizes[(flags >> 1) & 7];

    key_reading whole = decode_as_read(input, input.size() + 1, options);
    key_reading in_reads = decode_as_read(input, chunk, options);
    if (whole.dos != in_reads.dos || whole.events != in_reads.events ||
        whole.mouse_reports != in_reads.mouse_reports)
        std::abort();
    return 0;
}
