// The real terminal behind the screen model: takes it over for the editor
// (alternate screen, VGA colours, CP437 glyphs, DOS key bytes) and gives it
// back on every way out, signals included.
#pragma once

namespace con {

// Takes the terminal: standard input and output must be terminals of at least
// 80 x 25. Installs the presenter and key source of the screen model and the
// signal handlers. On refusal prints a clear message on standard error, takes
// nothing and returns non-zero.
int term_open();
// Gives the terminal back as it was; harmless when it is not held.
void term_close();
bool term_is_open();

} // namespace con
