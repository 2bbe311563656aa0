// The built program on the files a user names for import and export when
// they are not plain files: a FIFO, a device, a pipe on standard input, and
// another user's file. Nothing waits, nothing is read that is not a file,
// and nothing is written that it could not give back as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sample/sample_host.h"
#include "support/program.h"

namespace {

// A run of the built program that cannot hang the test: it is ended by an
// alarm, set before it starts and kept across exec, if it has not ended by
// itself (its status is then -1).
constexpr unsigned hang_limit_seconds = 20;

struct program_run {
    int status = -1;
    bool ended_by_alarm = false;
    std::string out, err;
};

struct run_setup {
    std::string dir;
    std::vector<std::string> args;
    std::string input = "/dev/null"; // standard input: a path, or "" for `piped`
    std::string piped;               // what a pipe on standard input carries
    uid_t user = 0;                  // 0: as the test runs; else this user and group
};

program_run run_binary(const run_setup& setup) {
    const std::string out = setup.dir + "/../run.out", err = setup.dir + "/../run.err";
    int pipe_ends[2] = {-1, -1};
    if (setup.input.empty()) {
        // Small enough for the pipe's buffer: written whole before the run starts.
        if (pipe(pipe_ends) != 0) return {};
        if (write(pipe_ends[1], setup.piped.data(), setup.piped.size()) !=
            static_cast<ssize_t>(setup.piped.size()))
            return {};
        close(pipe_ends[1]);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = setup.input.empty() ? pipe_ends[0] : open(setup.input.c_str(), O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out_fd < 0 || err_fd < 0) _exit(125);
        if (setup.user != 0 && (setgid(setup.user) != 0 || setuid(setup.user) != 0)) _exit(124);
        if (chdir(setup.dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        setenv("PATH", "", 1);
        std::vector<char*> argv{const_cast<char*>("dovariz")};
        for (const auto& a : setup.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(hang_limit_seconds);
        execv(DOVARIZ_BINARY, argv.data());
        _exit(127);
    }
    if (pipe_ends[0] >= 0) close(pipe_ends[0]);
    program_run run;
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return run;
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    run.ended_by_alarm = WIFSIGNALED(st) && WTERMSIG(st) == SIGALRM;
    const auto o = read_file(out), e = read_file(err);
    run.out.assign(o.begin(), o.end());
    run.err.assign(e.begin(), e.end());
    return run;
}

class user_files_e2e : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        ASSERT_EQ(access(DOVARIZ_BINARY, X_OK), 0) << DOVARIZ_BINARY << " is not built";
        std::filesystem::create_directory(dir());
        ASSERT_TRUE(write_sample_host(dir() + "/VUDIDU.EXE", sample_host{}));
        host_before = read_file(dir() + "/VUDIDU.EXE");
    }
    std::string dir() const { return scratch.file("qm"); }
    // A run in the host's directory on `args`, standard input from /dev/null.
    run_setup in_host_dir(std::vector<std::string> args) const {
        run_setup setup;
        setup.dir = dir();
        setup.args = std::move(args);
        return setup;
    }
    std::vector<uint8_t> host_before;
};

// A FIFO with no writer, or a device that never ends, in the place of the
// file: refused at once as not a regular file, and nothing is written.
TEST_F(user_files_e2e, NoFifoOrDeviceIsWaitedForOrRead) {
    ASSERT_EQ(mkfifo((dir() + "/pipe.ini").c_str(), 0644), 0);
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"import", "pipe.ini"}, "pipe.ini: not a regular file.  Nothing was written.\n"},
        {{"import", "/dev/zero"}, "/dev/zero: not a regular file.  Nothing was written.\n"},
        {{"export", "pipe.ini"}, "pipe.ini: not a regular file.  Nothing was exported.\n"},
        {{"export", "/dev/zero"}, "/dev/zero: not a regular file.  Nothing was exported.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const program_run run = run_binary(in_host_dir(c.args));
        EXPECT_FALSE(run.ended_by_alarm) << "the run waited";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(read_file(dir() + "/VUDIDU.EXE"), host_before);
        EXPECT_FALSE(file_exists(dir() + "/DOVARIZ.HIS"));
    }
}

// Standard input is read whatever it is: a pipe here.
TEST_F(user_files_e2e, ImportFromAPipeOnStandardInput) {
    run_setup setup = in_host_dir({"import", "-"});
    setup.input = "";
    setup.piped = "[B&W]\npanels.normal = 1E\n";
    const program_run run = run_binary(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "VUDIDU.EXE: B&W written.\n");
    EXPECT_EQ(read_file(dir() + "/VUDIDU.EXE")[static_cast<size_t>(sample_host{}.record_at(1))],
              0x1E);
}

// A user who cannot give the new file the old one's owner does not replace
// another user's file, even in a directory where the rename would work.
TEST_F(user_files_e2e, ExportDoesNotTakeAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
    const uid_t stranger = 65534;
    ASSERT_EQ(chmod(scratch.native().c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir().c_str(), 0777), 0); // anyone may rename here: it is not sticky
    const std::string theirs = dir() + "/roots.ini";
    ASSERT_TRUE(write_file_bytes(theirs, {'r', 'o', 'o', 't'}));
    ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
    run_setup setup = in_host_dir({"export", "roots.ini"});
    setup.user = stranger;
    const program_run run = run_binary(setup);
    ASSERT_NE(run.status, 124) << "could not become user " << stranger;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "roots.ini: its owner and group could not be kept (Operation not "
                       "permitted).  Nothing was exported.\n");
    EXPECT_EQ(read_file(theirs), (std::vector<uint8_t>{'r', 'o', 'o', 't'}));
    struct stat st;
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    int entries = 0; // the host and that file: no temporary is left
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir()))
        ++entries;
    EXPECT_EQ(entries, 2);
}

} // namespace
