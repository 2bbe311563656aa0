// The developer's and the user's own commands: the style gate, the
// sample-host maker that the package installs, and the scripts' apt-get.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sample/sample_host.h"
#include "support/program.h"

namespace {

// The tests run with PATH emptied; the scripts need the user's.
const std::string user_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line: its exit status, its standard error in `err`.
int shell(const std::string& command, const std::string& err_file, std::string* err) {
    int raw = std::system(
        ("PATH=" + quoted(user_path) + " " + command + " 2>" + quoted(err_file) + " >/dev/null")
            .c_str());
    auto bytes = read_file(err_file);
    *err = std::string(bytes.begin(), bytes.end());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

using tools = program_test;

// A gate that looked at nothing must not pass: neither when git cannot list
// the files (no repository, or one it will not read, such as a clone of
// another user as root) nor when it lists none.
TEST_F(tools, TheStyleGateFailsLoudlyWhenItCanListNoSources) {
    std::string err;
    if (shell("git --version", scratch.file("err"), &err) != 0) GTEST_SKIP() << "no git";
    const std::string gate = quoted(std::string(DOVARIZ_SOURCE_DIR) + "/tools/style");
    ASSERT_EQ(shell("git init -q " + quoted(scratch.file("empty")), scratch.file("err"), &err), 0);
    struct {
        const char* what;
        std::string git_dir;
        const char* says;
    } cases[] = {
        {"no repository", scratch.file("none/.git"), "git cannot list the sources"},
        {"a repository without sources", scratch.file("empty/.git"), "git lists no sources"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int status = shell("GIT_DIR=" + quoted(c.git_dir) + " " + gate, scratch.file("err"), &err);
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find("FAILED"), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

TEST_F(tools, TheSampleMakerWritesANewHostAndNeverReplacesOne) {
    const std::string maker = quoted(std::string(DOVARIZ_BUILD_DIR) + "/dovariz-sample");
    std::string err;
    // A directory that is not there yet is made; the file is the sample host.
    const std::string dir = scratch.file("new dir");
    ASSERT_EQ(shell(maker + " " + quoted(dir), scratch.file("err"), &err), 0) << err;
    EXPECT_TRUE(read_file(dir + "/VUDIDU.EXE") == sample_host_bytes(sample_host{}));
    sample_host three;
    three.version = 3;
    const std::string dir3 = scratch.file("qm3");
    ASSERT_EQ(shell(maker + " --qm3 " + quoted(dir3), scratch.file("err"), &err), 0) << err;
    EXPECT_TRUE(read_file(dir3 + "/VUDIDU.EXE") == sample_host_bytes(three));

    // A host already there, in any spelling, or a link in its place, stays.
    const std::string taken = scratch.file("taken");
    std::filesystem::create_directories(taken);
    ASSERT_TRUE(write_file_bytes(taken + "/vudidu.exe", {1, 2, 3}));
    EXPECT_EQ(shell(maker + " " + quoted(taken), scratch.file("err"), &err), 1);
    EXPECT_NE(err.find("vudidu.exe is already there"), std::string::npos) << err;
    EXPECT_TRUE(read_file(taken + "/vudidu.exe") == std::vector<uint8_t>({1, 2, 3}));
    EXPECT_FALSE(file_exists(taken + "/VUDIDU.EXE"));

    const std::string linked = scratch.file("linked");
    std::filesystem::create_directories(linked);
    ASSERT_TRUE(write_file_bytes(scratch.file("target"), {4, 5}));
    ASSERT_EQ(symlink(scratch.file("target").c_str(), (linked + "/VUDIDU.EXE").c_str()), 0);
    EXPECT_EQ(shell(maker + " " + quoted(linked), scratch.file("err"), &err), 1);
    EXPECT_TRUE(read_file(scratch.file("target")) == std::vector<uint8_t>({4, 5}));

    EXPECT_EQ(shell(maker, scratch.file("err"), &err), 2); // no directory named
    EXPECT_NE(err.find("usage: dovariz-sample"), std::string::npos) << err;
}

// A directory named with control bytes is named escaped, and the cd line it
// prints takes the shell there all the same.
TEST_F(tools, TheSampleMakerNamesADirectoryOfAnyNameEscapedAndExactly) {
    const std::string maker = quoted(std::string(DOVARIZ_BUILD_DIR) + "/dovariz-sample");
    const std::string dir = scratch.file("qm\x1b]52;c;SGk=\a it's\x9b\n");
    const std::string out = scratch.file("out");
    std::string err;
    ASSERT_EQ(shell("/bin/sh -c " + quoted(maker + " " + quoted(dir) + " >" + quoted(out)),
                    scratch.file("err"), &err),
              0)
        << err;
    const auto bytes = read_file(out);
    const std::string said(bytes.begin(), bytes.end());
    for (size_t i = 0; i < said.size(); ++i) {
        const auto c = static_cast<unsigned char>(said[i]);
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f && c < 0x80))
            << "byte " << i << ": " << said;
    }
    EXPECT_NE(said.find("qm\\e]52;c;SGk=\\x07 it's\\x9b\\x0a/VUDIDU.EXE"), std::string::npos)
        << said;
    const size_t cd = said.find("cd ");
    ASSERT_NE(cd, std::string::npos) << said;
    const std::string line = said.substr(cd, said.find(" && dovariz", cd) - cd);
    EXPECT_EQ(
        shell("bash -c " + quoted(line + " && test -f VUDIDU.EXE"), scratch.file("err"), &err), 0)
        << line << err;
    // A failure names it escaped too.
    EXPECT_EQ(shell(maker + " " + quoted(dir), scratch.file("err"), &err), 1);
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_NE(err.find("\\e]52"), std::string::npos) << err;
}

TEST_F(tools, TheSampleMakerPrintsItsVersionAndUsageOnStandardOutput) {
    const std::string maker = quoted(std::string(DOVARIZ_BUILD_DIR) + "/dovariz-sample");
    const std::string out = scratch.file("out");
    auto stdout_of = [&](const std::string& option, int* status) {
        std::string err;
        // A shell of its own: the helper's redirection of standard output comes after.
        *status = shell("/bin/sh -c " + quoted(maker + " " + option + " >" + quoted(out)),
                        scratch.file("err"), &err);
        EXPECT_EQ(err, "") << option;
        const auto bytes = read_file(out);
        return std::string(bytes.begin(), bytes.end());
    };
    int status = -1;
    EXPECT_EQ(stdout_of("--version", &status), "dovariz-sample 1.00.24\n");
    EXPECT_EQ(status, 0);
    for (const char* option : {"--help", "-h"}) {
        EXPECT_EQ(stdout_of(option, &status).rfind("usage: dovariz-sample [--qm3] DIR\n", 0), 0u);
        EXPECT_EQ(status, 0) << option;
    }
    // Standard output that cannot be written is a failure, said on standard error.
    std::string err;
    EXPECT_EQ(
        shell("/bin/sh -c " + quoted(maker + " --version >/dev/full"), scratch.file("err"), &err),
        1);
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
}

// The completion the package installs, run by bash as bash-completion runs
// it: each case the words typed so far, and what it offers for the last.
TEST_F(tools, BashCompletionOffersTheKeywordsRegionsVerbsAndSchemeFiles) {
    std::string err;
    if (shell("bash -c true", scratch.file("err"), &err) != 0) GTEST_SKIP() << "no bash";
    const std::string script = std::string(DOVARIZ_SOURCE_DIR) + "/doc/dovariz.bash-completion";
    std::filesystem::create_directories(scratch.file("dir"));
    for (const char* name : {"mine.ini", "LOUD.INI", "notes.txt"})
        ASSERT_TRUE(write_file_bytes(scratch.file(name), {}));
    const struct {
        const char* words;
        const char* offered;
    } cases[] = {
        {"dovariz spr", "spring"},
        {"dovariz de", "default1 default2"},
        {"dovariz b", "b\\&w"}, // as the shell must read it back
        {"dovariz hi", "history"},
        {"dovariz --v", "--version"},
        {"dovariz show c", "color1 color2 colour1 colour2"},
        {"dovariz SHOW l", "laptop"},
        {"dovariz import ''", "- LOUD.INI dir mine.ini"},
        {"dovariz import m", "mine.ini"},
        {"dovariz export n", "notes.txt"},
        {"dovariz spring ''", ""},
        {"dovariz undo ''", ""},
        // The options before the first word, and their words.
        {"dovariz --i", "--image"},
        {"dovariz --image n", "notes.txt"},
        {"dovariz --image = n", "notes.txt"},
        {"dovariz --dir ''", ""},
        {"dovariz --image qm.img spr", "spring"},
        {"dovariz --image=qm.img --dir 'C:\\QM' hi", "history"},
        {"dovariz --image = qm.img show l", "laptop"},
        {"dovariz --image qm.img import m", "mine.ini"},
        {"dovariz --image qm.img spring ''", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string out = scratch.file("offered");
        const std::string body = "source " + quoted(script) + "; cd " + quoted(scratch.native()) +
                                 "; COMP_WORDS=(" + c.words +
                                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _dovariz; "
                                 "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | "
                                 "paste -sd ' ' >" +
                                 quoted(out);
        ASSERT_EQ(shell("bash -c " + quoted(body), scratch.file("err"), &err), 0) << err;
        const auto bytes = read_file(out);
        std::string offered(bytes.begin(), bytes.end());
        if (!offered.empty() && offered.back() == '\n') offered.pop_back();
        EXPECT_EQ(offered, c.offered);
    }
}

// Root installs packages but must not leave build directories that the
// clone's owner cannot use: the scripts go on as the owner, and give back
// what an earlier run as root left.
TEST_F(tools, AsRootInAnotherUsersCloneTheScriptsGoOnAsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run as another user";
    const uid_t owner = 4242;
    const std::string clone = scratch.file("clone");
    std::filesystem::create_directories(clone + "/tools");
    std::filesystem::create_directories(clone + "/build");
    ASSERT_TRUE(write_file_bytes(clone + "/build/left-by-root", {}));
    std::filesystem::copy_file(std::string(DOVARIZ_SOURCE_DIR) + "/tools/as_owner.sh",
                               clone + "/tools/as_owner.sh");
    const std::string probe = "#!/bin/sh\n"
                              "cd \"$(dirname \"$0\")/..\"\n"
                              ". ./tools/as_owner.sh\n"
                              "run_as_clone_owner ./tools/probe\n"
                              "id -u > build/ran-as\n";
    ASSERT_TRUE(
        write_file_bytes(clone + "/tools/probe", std::vector<uint8_t>(probe.begin(), probe.end())));
    ASSERT_EQ(chmod(scratch.native().c_str(), 0755), 0); // the owner must reach the clone
    for (const char* path : {"", "/tools", "/tools/probe", "/tools/as_owner.sh"})
        ASSERT_EQ(chown((clone + path).c_str(), owner, owner), 0);

    std::string err;
    ASSERT_EQ(shell("sh " + quoted(clone + "/tools/probe"), scratch.file("err"), &err), 0) << err;
    EXPECT_NE(err.find("going on as the owner of this clone (uid 4242)"), std::string::npos) << err;
    auto ran_as = read_file(clone + "/build/ran-as");
    EXPECT_EQ(std::string(ran_as.begin(), ran_as.end()), "4242\n");
    for (const char* path : {"/build", "/build/left-by-root", "/build/ran-as"}) {
        struct stat st {};
        ASSERT_EQ(stat((clone + path).c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_uid, owner) << path;
    }
}

// Installing on a machine where something else uses apt just then (an
// unattended upgrade after boot) waits for it: apt-get is tried again while
// it cannot get apt's lock, and any other failure comes back at once. A
// stand-in apt-get counts its calls and says what the real one would.
TEST_F(tools, AptGetIsTriedAgainOnlyWhileAnotherProcessHoldsTheLock) {
    const std::string bin = scratch.file("bin");
    std::filesystem::create_directories(bin);
    const std::string stub = "#!/bin/sh\n"
                             "echo \"$*\" >> \"$APT_CALLS\"\n"
                             "calls=$(wc -l < \"$APT_CALLS\")\n"
                             "if [ \"$APT_FAILS\" = lock ] && [ \"$calls\" -lt 2 ]; then\n"
                             "    echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held "
                             "by process 1 (apt-get)' >&2\n"
                             "    echo 'E: Unable to lock directory /var/lib/apt/lists/' >&2\n"
                             "    exit 100\n"
                             "fi\n"
                             "[ \"$APT_FAILS\" = other ] && { echo 'E: Unable to locate package "
                             "nothing' >&2; exit 100; }\n"
                             "exit 0\n";
    ASSERT_TRUE(write_file_bytes(bin + "/apt-get", std::vector<uint8_t>(stub.begin(), stub.end())));
    ASSERT_EQ(chmod((bin + "/apt-get").c_str(), 0755), 0);
    const std::string helper = quoted(std::string(DOVARIZ_SOURCE_DIR) + "/tools/apt.sh");

    struct {
        const char* fails;
        int status;
        const char* calls;
        const char* says;
    } cases[] = {
        {"lock", 0, "-o DPkg::Lock::Timeout=600 update -q\n-o DPkg::Lock::Timeout=600 update -q\n",
         "apt-get update: trying again in 5 s"},
        {"other", 100, "-o DPkg::Lock::Timeout=600 update -q\n",
         "E: Unable to locate package nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fails);
        const std::string calls = scratch.file(std::string("calls-") + c.fails);
        std::string err;
        const int status =
            shell("APT_FAILS=" + std::string(c.fails) + " APT_CALLS=" + quoted(calls) +
                      " APT_SH=" + helper + " PATH=" + quoted(bin + ":" + user_path) +
                      " sh -ec '. \"$APT_SH\"; apt_get update -q; echo done >&2'",
                  scratch.file("err"), &err);
        EXPECT_EQ(status, c.status) << err;
        auto logged = read_file(calls);
        EXPECT_EQ(std::string(logged.begin(), logged.end()), c.calls);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find("done") != std::string::npos, c.status == 0) << err;
    }
}

} // namespace
