#include "support/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "console/console.h"
#include "dos/dos.h"

namespace {
[[noreturn]] void throw_end(int status) {
    throw program_ended{status};
}
} // namespace

void catch_program_end() {
    set_exit_function(throw_end);
}

int status_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const program_ended& end) {
        return end.status;
    }
    return -1;
}

void script_keys(const std::vector<int>& keys) {
    auto queue = std::make_shared<std::vector<int>>(keys);
    auto next = std::make_shared<size_t>(0);
    con::set_key_source(
        [queue, next]() { return *next < queue->size() ? (*queue)[(*next)++] : -1; });
}

std::vector<int> ext(int scan) {
    return {0, scan};
}

scratch_dir::scratch_dir() {
    char tmpl[] = "/tmp/dovariz-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (!made) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) old_cwd_ = cwd;
    if (chdir(dir_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

scratch_dir::~scratch_dir() {
    if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
    }
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

void program_test::SetUp() {
    if (const char* p = std::getenv("PATH")) {
        old_path_ = p;
        had_path_ = true;
    }
    setenv("PATH", "", 1);
    unsetenv("DOVARIZ_DRIVES");
    reset_program_state();
    catch_program_end();
}

void program_test::TearDown() {
    if (had_path_) setenv("PATH", old_path_.c_str(), 1);
    reset_program_state();
    set_exit_function(nullptr);
}

std::vector<uint8_t> read_file(const std::string& native_path) {
    // One sized read: byte by byte through a stream costs seconds per MiB
    // under the sanitizers.
    std::ifstream in(native_path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

bool file_exists(const std::string& native_path) {
    struct stat st;
    return stat(native_path.c_str(), &st) == 0;
}

timespec mtime_of(const std::string& native_path) {
    struct stat st {};
    stat(native_path.c_str(), &st);
    return st.st_mtim;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
