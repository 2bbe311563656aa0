// Between the mouse and getch: the key bytes that mouse events stand for,
// waiting to be read.
#pragma once

namespace con {

// The next queued key byte, if there is one.
bool take_queued_key(int& byte);
// No handler and nothing queued, as at start.
void forget_mouse();

} // namespace con
