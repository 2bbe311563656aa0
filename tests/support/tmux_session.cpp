/*
 * Runs programs in a tmux server of the test's own and reads back what the pane shows. Session
 * commands pass through command, which adds the private configuration and socket, and run_program,
 * which forks and collects the output; parse_capture turns a styled capture into cells.
 * dovariz_in_tmux starts its program from a generated shell script that leaves process id, status
 * and terminal settings as files, and its waiting methods poll for those files through eventually.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

std::string run_program(const std::vector<std::string>& args, int* status) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent's write end has to go before the loop below: while it is open, read never reports
    // the end of the output and the loop would hang.
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Drains the pipe before waitpid, since a child that fills the pipe blocks until someone
    // reads.
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    // A child ended by a signal gives -1, and one whose program could not be executed gives 127.
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return text;
}

bool eventually(const std::function<bool()>& condition, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last look after the deadline, so that a condition met during the final sleep counts and a
    // limit of 0 seconds still tests once.
    return condition();
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string shell_quote(const std::string& text) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char ch : text)
        q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

bool tmux_available() {
    int status = 0;
    run_program({"tmux", "-V"}, &status);
    return status == 0;
}

namespace {

// Applies one SGR sequence's parameters.
void apply_sgr(const std::string& params, seen_cell& state) {
    std::vector<int> p;
    std::stringstream s(params);
    std::string item;
    while (std::getline(s, item, ';'))
        p.push_back(item.empty() ? 0 : std::stoi(item));
    // A sequence without parameters means 0, a full reset.
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0)
            state = seen_cell{};
        else if (v == 5)
            state.blink = true;
        else if (v == 25)
            state.blink = false;
        else if (v >= 30 && v <= 37)
            state.fg = v - 30;
        else if (v >= 90 && v <= 97)
            state.fg = v - 90 + 8;
        else if (v == 39)
            state.fg = -1;
        else if (v >= 40 && v <= 47)
            state.bg = v - 40;
        else if (v >= 100 && v <= 107)
            state.bg = v - 100 + 8;
        else if (v == 49)
            state.bg = -1;
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? state.fg : state.bg) = p[i + 2];
            // Skips the two parameters just used. For 38;5;208 the foreground becomes 208; without
            // the skip, the 5 would be read again and switch blinking on.
            i += 2;
        }
    }
}

} // namespace

std::vector<std::vector<seen_cell>> parse_capture(const std::string& text) {
    // One row to begin with and one more per newline, so a text of two lines that both end in a
    // newline gives three rows, the last one empty.
    std::vector<std::vector<seen_cell>> rows(1);
    // Lives across newlines: a colour set in one row holds in the next until a sequence changes
    // it.
    seen_cell state;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e))
                ++end;
            // Other sequences are skipped without making a cell. One cut off by the end of the
            // text puts i past the end, which finishes the loop.
            if (end < text.size() && text[end] == 'm')
                apply_sgr(text.substr(i + 2, end - i - 2), state);
            i = end + 1;
        } else {
            // The lead byte tells how long the UTF-8 character is: E2 96 88 starts with E2, so its
            // three bytes make one cell.
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            seen_cell cell = state;
            cell.ch = text.substr(i, length);
            rows.back().push_back(cell);
            i += length;
        }
    }
    return rows;
}

// ---- tmux_session -------------------------------------------------------------

tmux_session::tmux_session() {
    char tmpl[] = "/tmp/dovariz-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\nset -g remain-on-exit on\n";
    // The server and what it runs inherit these: no outer tmux, a UTF-8 locale
    // so that capture-pane gives the glyphs as UTF-8.
    unsetenv("TMUX");
    setenv("LC_ALL", "C.UTF-8", 1);
}

tmux_session::~tmux_session() {
    // The server is reached through a socket in dir_, so it is killed while the directory still
    // exists.
    stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::vector<std::string> tmux_session::command(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-u", "-f", (dir_ / "tmux.conf").string(), "-S", socket_});
    return args;
}

std::string tmux_session::tmux(std::vector<std::string> args) {
    return run_program(command(std::move(args)));
}

void tmux_session::start(const fs::path& script, int width, int height) {
    stop();
    // Each start takes a new socket name, tmux-1 and then tmux-2, so commands cannot reach an
    // earlier server that is still shutting down. command reads socket_, so a tmux_client has to
    // be made after start.
    socket_ = (dir_ / ("tmux-" + std::to_string(++starts_))).string();
    tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height),
          "sh " + shell_quote(script.string())});
    started_ = true;
}

void tmux_session::stop() {
    if (started_) tmux({"kill-server"});
    started_ = false;
}

void tmux_session::send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void tmux_session::send_bytes(const std::string& bytes) {
    // With -H tmux takes each argument as a hex byte instead of a key name, so an escape and a
    // bracket go out as 1b and 5b.
    std::vector<std::string> args{"send-keys", "-H"};
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        args.push_back(hex);
    }
    tmux(args);
}

std::string tmux_session::text() {
    return tmux({"capture-pane", "-p"});
}

std::string tmux_session::styled_text() {
    return tmux({"capture-pane", "-p", "-e"});
}

std::vector<std::vector<seen_cell>> tmux_session::cells() {
    return parse_capture(styled_text());
}

bool tmux_session::wait_for_text(const std::string& needle) {
    return eventually([&] { return shows(needle); });
}

std::string tmux_session::display(const std::string& format) {
    std::string s = tmux({"display-message", "-p", format});
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// ---- dovariz_in_tmux ----------------------------------------------------------

dovariz_in_tmux::dovariz_in_tmux(std::string binary, std::string build_dir)
    : binary_(std::move(binary)), build_dir_(std::move(build_dir)) {
    fs::create_directory(host_dir());
}

bool dovariz_in_tmux::make_host(const std::string& options) {
    std::string command =
        shell_quote(build_dir_ + "/make_sample_host") + " " + shell_quote(host()) + " " + options;
    // The options are not quoted, so the shell splits them into separate arguments; the two paths
    // are quoted and stay whole.
    return std::system(command.c_str()) == 0;
}

void dovariz_in_tmux::start(const std::string& arguments, int width, int height,
                            const std::string& wrapper, const std::string& input) {
    // wait_for_end takes the mere existence of status as the end of the run, so files from an
    // earlier run must be gone before this one starts.
    for (const char* name : {"status", "status.tmp", "pid", "err", "before", "after"})
        fs::remove(term.dir() / name);
    // In the sh -c line below, the pid path becomes $0 and everything after it $@. The wrapper and
    // the arguments go in unquoted and may hold several words; with a wrapper, the recorded id is
    // that of the process the wrapper was started in.
    auto q = [&](const char* name) { return shell_quote((term.dir() / name).string()); };
    // The program runs in a shell that writes its own process id and then
    // becomes the program, so that signals can be sent to the program alone.
    // The script ignores SIGINT, as an interactive shell would, so that it
    // lives on to record the status.
    std::ofstream(term.dir() / "run.sh")
        << "trap : INT\n"
        << "stty -g > " << q("before") << "\n"
        << "cd " << shell_quote(host_dir().string()) << " || exit\n"
        << "PATH= LC_ALL=C.UTF-8 TERM=xterm-256color /bin/sh -c 'echo $$ > \"$0\"; exec \"$@\"' "
        << q("pid") << " " << wrapper << " " << shell_quote(binary_) << " " << arguments
        << (input.empty() ? "" : " < " + shell_quote(input)) << " 2> " << q("err") << "\n"
        << "echo $? > " << q("status.tmp") << "\n"
        << "stty -g > " << q("after") << "\n"
        << "mv " << q("status.tmp") << " " << q("status") << "\n"
        << after_program << "\n";
    // The unnamed stream above is destroyed at its semicolon, which flushes and closes the script
    // before tmux runs it.
    term.start(term.dir() / "run.sh", width, height);
}

int dovariz_in_tmux::wait_for_end(int seconds) {
    // The script renames status.tmp to status as a late step, so once the file appears its content
    // is complete and the after file has been written.
    if (!eventually([&] { return fs::exists(term.dir() / "status"); }, seconds)) return -1;
    std::string s = read_text(term.dir() / "status");
    return s.empty() ? -1 : std::stoi(s);
}

pid_t dovariz_in_tmux::pid() {
    std::string s;
    // The shell creates the file before it writes the number, so the closing newline is the sign
    // that the whole id is there.
    eventually([&] { return !(s = read_text(term.dir() / "pid")).empty() && s.back() == '\n'; });
    return s.empty() ? 0 : static_cast<pid_t>(std::stol(s));
}
