// Text that comes from outside the program (a word typed on the command line,
// TERM) shown in a message: bytes that would act on the terminal instead of
// showing are written as \xHH, so that a message never moves the cursor,
// changes colours or rings the bell.
#pragma once

#include <string>
#include <string_view>

namespace con {

// `text` with every control byte (below 0x20, 0x7F), every C1 control and
// every byte that is not part of well-formed UTF-8 written as \xHH; printable
// ASCII and well-formed UTF-8 characters stay as they are.
std::string escape_control_bytes(std::string_view text);

} // namespace con
