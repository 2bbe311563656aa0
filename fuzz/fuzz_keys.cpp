// The terminal key decoder over arbitrary input bytes: every call makes
// progress, never reads past the input, and yields either nothing, one
// character byte (Ctrl-@ gives 0), or 0 and a scan code; a mouse report is
// framed as no key.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/keys.h"

namespace {

void check_key(const con::decoded_key& key, size_t available) {
    if (key.used > available) std::abort();
    if (key.dos.size() > 2) std::abort();
    if (key.dos.size() == 2 && key.dos[0] != 0) std::abort();
    if (key.mouse && !key.dos.empty()) std::abort(); // a mouse report is never a key
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    con::key_options options;
    options.utf8 = (data[0] & 1) != 0;          // the first byte chooses the locale
    options.mouse_reports = (data[0] & 2) != 0; // and whether mouse reports are on
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!input.empty()) {
        // As the terminal reader does: first as if more may come, then, when
        // the decoder asks to wait, as the input stands.
        con::decoded_key key = con::decode_key(input, true, options);
        check_key(key, input.size());
        if (key.used == 0) {
            key = con::decode_key(input, false, options);
            check_key(key, input.size());
            if (key.used == 0) std::abort(); // no progress: the reader would spin
        }
        input.remove_prefix(key.used);
    }
    return 0;
}
