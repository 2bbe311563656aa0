#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "console/console.h"
#include "dos/dos.h"

namespace {

std::string scratch;

[[noreturn]] void throw_end(int status) {
    throw program_ended{status};
}

} // namespace

void harness_init() {
    // Memory-backed when the machine has it: every input rewrites the host.
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/dovariz-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    scratch = tmpl;
    setenv("PATH", "", 1);
    unsetenv("DOVARIZ_DRIVES");
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    // The directory goes when the process ends normally.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    });
}

void begin_input() {
    if (chdir(scratch.c_str()) != 0) std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(scratch))
        std::filesystem::remove_all(entry.path());
    reset_program_state();
    set_exit_function(throw_end);
}

void end_input() {
    con::set_key_source(nullptr);
    dos_test_seams().fail = nullptr;
    reset_program_state();
    if (chdir(scratch.c_str()) != 0) std::abort();
}

std::vector<uint8_t> file_bytes(const char* name) {
    std::vector<uint8_t> bytes;
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return bytes;
    bytes.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

bool exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

long long mtime_ns(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0) return -1;
    return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

int open_descriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}
