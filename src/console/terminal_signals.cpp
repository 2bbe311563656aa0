#include "console/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/ending_signals.h"

namespace con {
namespace {

// Faults of the program itself.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// What a handler writes and puts back: fixed before it is armed, so that a
// handler needs nothing but write() and tcsetattr().
char give_back_bytes[512];
size_t give_back_length = 0;
termios modes_in{}, modes_out{};
volatile sig_atomic_t have_in = 0, have_out = 0;
volatile sig_atomic_t armed = 0;
volatile sig_atomic_t resized = 0;

// A stack of its own for the handlers, so that a stack overflow can still
// give the terminal back.
alignas(16) char handler_stack[64 * 1024];
stack_t stack_before{};
bool have_stack_before = false;

struct saved_action {
    int signal;
    struct sigaction action;
};
std::vector<saved_action> saved_actions;

void (*library_suspend)(int) = nullptr;
std::string suspend_off, suspend_on; // fixed while the handler is wrapped

void write_all(const char* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void give_terminal_back() {
    if (armed) write_all(give_back_bytes, give_back_length);
    if (have_in) tcsetattr(STDIN_FILENO, TCSANOW, &modes_in);
    if (have_out) tcsetattr(STDOUT_FILENO, TCSANOW, &modes_out);
}

void give_back_and_exit(int signal) {
    give_terminal_back();
    _exit(128 + signal);
}

// The signal is blocked while this runs: raised again with the default
// action, it ends the program as soon as the handler returns (a fault's
// instruction, run again, would raise it anew as well).
void give_back_and_crash(int signal) {
    give_terminal_back();
    armed = 0;
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    raise(signal);
}

void note_resize(int) {
    resized = 1;
}

// The program goes on after it: errno is left as the interrupted code had it.
void suspend(int signal) {
    const int saved_errno = errno;
    write_all(suspend_off.data(), suspend_off.size());
    library_suspend(signal);
    write_all(suspend_on.data(), suspend_on.size());
    resized = 1; // the library has drawn its own idea of the screen
    errno = saved_errno;
}

// No SA_RESTART: a resize must wake the key wait. An ending signal that the
// user's shell ignores stays ignored.
void install(int signal, void (*handler)(int), bool keep_ignored, int flags = 0) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    saved_actions.push_back({signal, old});
    if (keep_ignored && old.sa_handler == SIG_IGN) return;
    struct sigaction act {};
    act.sa_handler = handler;
    sigfillset(&act.sa_mask);
    act.sa_flags = flags;
    sigaction(signal, &act, nullptr);
}

} // namespace

sigset_t terminal_signal_set() {
    sigset_t set = ending_signal_mask();
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGTSTP);
    return set;
}

// Before the library starts, so that it leaves these signals to us (it still
// takes SIGTSTP, and suspends and resumes the screen itself).
void install_terminal_signals() {
    armed = 0;
    resized = 0;
    for (int s : ending_signals)
        install(s, give_back_and_exit, true);
    install(SIGWINCH, note_resize, false);
    stack_t own{};
    own.ss_sp = handler_stack;
    own.ss_size = sizeof handler_stack;
    have_stack_before = sigaltstack(&own, &stack_before) == 0;
    for (int s : crash_signals)
        install(s, give_back_and_crash, false, SA_ONSTACK);
    struct sigaction tstp {};
    sigaction(SIGTSTP, nullptr, &tstp);
    saved_actions.push_back({SIGTSTP, tstp});
}

void wrap_library_suspend(const std::string& modes_off, const std::string& modes_on) {
    struct sigaction library {};
    sigaction(SIGTSTP, nullptr, &library);
    const bool plain_handler = !(library.sa_flags & SA_SIGINFO) && library.sa_handler != SIG_DFL &&
                               library.sa_handler != SIG_IGN;
    if (!plain_handler) return;
    suspend_off = modes_off;
    suspend_on = modes_on;
    library_suspend = library.sa_handler;
    library.sa_handler = suspend;
    sigaction(SIGTSTP, &library, nullptr);
}

void restore_terminal_signals() {
    for (const auto& s : saved_actions)
        sigaction(s.signal, &s.action, nullptr);
    saved_actions.clear();
    if (have_stack_before) sigaltstack(&stack_before, nullptr);
    have_stack_before = false;
    armed = 0;
}

void keep_terminal_modes(const termios* in, const termios* out) {
    have_in = 0;
    have_out = 0;
    if (in) modes_in = *in;
    if (out) modes_out = *out;
    have_in = in != nullptr;
    have_out = out != nullptr;
}

void prepare_give_back(const std::string& bytes) {
    armed = 0;
    give_back_length = std::min(bytes.size(), sizeof give_back_bytes);
    std::memcpy(give_back_bytes, bytes.data(), give_back_length);
    armed = 1;
}

void forget_give_back() {
    armed = 0;
}

bool take_resize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

} // namespace con
