// Placeholder until the terminal back end lands: the editor cannot open yet.
#include "console/terminal.h"

#include <unistd.h>

#include <cstdio>

#include "console/console.h"

namespace con {

int term_open() {
    std::fputs("dovariz: the terminal back end is not built yet\n", stderr);
    return 1;
}
void term_close() {}
bool term_is_open() { return false; }

void plain_clear() {
    clrscr();
    if (isatty(STDOUT_FILENO)) {
        std::fputs("\033[H\033[2J", stdout);
        std::fflush(stdout);
    }
}

} // namespace con
