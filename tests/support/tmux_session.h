// Driving programs in a real terminal for end-to-end tests: a private tmux
// server (its socket in a temporary directory of its own) runs a shell script
// in a pane of a chosen size; send-keys types, capture-pane reads the screen,
// with its colours when asked. Everything polls; nothing sleeps a fixed time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs a program with arguments (no shell; standard input and error from and
// to /dev/null) and returns its standard output; its exit status in *status.
std::string run_program(const std::vector<std::string>& args, int* status = nullptr);

// Polls until the condition holds, for at most `seconds`; generous, so that a
// slow or loaded machine passes.
bool eventually(const std::function<bool()>& condition, int seconds = 30);

// A whole file as text; empty when it does not exist.
std::string read_text(const std::filesystem::path& p);

// Quotes a text for sh.
std::string shell_quote(const std::string& text);

bool tmux_available();

// One cell of the pane as capture-pane -e shows it.
struct seen_cell {
    std::string ch = " ";
    int fg = -1, bg = -1; // 256-colour numbers, -1 the default
    bool blink = false;
    bool operator==(const seen_cell&) const = default;
};

// The pane as rows of cells, from capture-pane -p -e.
std::vector<std::vector<seen_cell>> parse_capture(const std::string& text);

class tmux_session {
  public:
    tmux_session();  // makes the private directory
    ~tmux_session(); // kills the server, removes the directory
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;

    // The private directory, for the scripts and files of a test.
    const std::filesystem::path& dir() const { return dir_; }

    // Starts `sh script` in a new session of width × height on a fresh server
    // (a server being killed may still hold its socket). The pane stays after
    // the script ends, so that the screen it leaves can be read.
    void start(const std::filesystem::path& script, int width = 80, int height = 25);
    void stop();

    std::string tmux(std::vector<std::string> args);
    // The command line of a tmux command on this server (for a client).
    std::vector<std::string> command(std::vector<std::string> args) const;
    void send_keys(const std::vector<std::string>& keys);
    // Bytes into the pane as they are, as a terminal sends a mouse report.
    void send_bytes(const std::string& bytes);

    std::string text();        // capture-pane -p
    std::string styled_text(); // capture-pane -p -e: the text with its SGR sequences
    std::vector<std::vector<seen_cell>> cells(); // capture-pane -p -e
    bool shows(const std::string& needle) { return text().find(needle) != std::string::npos; }
    bool wait_for_text(const std::string& needle);
    // display-message -p with a format such as "#{alternate_on}".
    std::string display(const std::string& format);

  private:
    std::filesystem::path dir_;
    std::string socket_;
    int starts_ = 0;
    bool started_ = false;
};

// The built program in a pane: a sample host in a directory of its own, a
// script that records the terminal modes before and after, the program's
// exit status and its process id, and its standard error.
class dovariz_in_tmux {
  public:
    dovariz_in_tmux(std::string binary, std::string build_dir);

    tmux_session term;
    std::filesystem::path host_dir() const { return term.dir() / "qm"; }
    std::string host() const { return (host_dir() / "VUDIDU.EXE").string(); }

    // make_sample_host with extra arguments (such as "--version 3").
    bool make_host(const std::string& options = "");

    // Starts the program with arguments in the host's directory (PATH empty,
    // TERM=xterm-256color, a UTF-8 locale). `wrapper` goes before the program
    // (a shell word list, e.g. a valgrind command); `input` is a file for its
    // standard input instead of the pane. The script runs `after_program`
    // once the program's status is recorded.
    void start(const std::string& arguments = "", int width = 80, int height = 25,
               const std::string& wrapper = "", const std::string& input = "");
    // Waits until the editor is drawn.
    bool wait_for_editor() { return term.wait_for_text("QM Color Editor"); }
    // Waits for the program to end; its exit status, -1 on time-out.
    int wait_for_end(int seconds = 30);
    pid_t pid();
    std::string error_output() { return read_text(term.dir() / "err"); }
    std::string modes_before() { return read_text(term.dir() / "before"); }
    std::string modes_after() { return read_text(term.dir() / "after"); }

    std::string after_program;

  private:
    std::string binary_, build_dir_;
};
