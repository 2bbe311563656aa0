/*
 * Builds disk images by running command-line tools through the shell and by writing bytes in
 * place. Commands reach run_tool as finished shell text, so a path must pass through shell_quoted
 * first. make_partitioned_disk sizes the file, has sfdisk write the table, then formats at each
 * offset; sizing truncates, so it must come first. fix_vhd_checksum reads the file again, so it
 * sums what an earlier patch_file left there.
 */
#include "support/disk_tools.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/program_run.h"

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    // A quote cannot be escaped inside single quotes: it closes them, adds an escaped quote and
    // opens them again, so a'b becomes 'a'\''b'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool run_tool(const std::string& command, std::string* output) {
    char log[] = "/tmp/dovariz-tool-XXXXXX";
    const int fd = mkstemp(log);
    if (fd < 0) return false;
    close(fd);
    // The parentheses make the redirections cover a whole pipeline, not just its last command.
    const std::string line = "(" + command + ") </dev/null >" + log + " 2>&1";
    const int status = std::system(line.c_str());
    if (output) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        *output = text.str();
    }
    unlink(log);
    return status == 0;
}

std::string missing_tool(const std::vector<std::string>& commands) {
    for (const std::string& c : commands)
        if (!run_tool("command -v " + c)) return c;
    return "";
}

bool make_partitioned_disk(const std::string& path, uint64_t bytes,
                           const std::vector<test_partition>& parts, std::string& log) {
    std::string script = "label: dos\n";
    for (const test_partition& p : parts)
        script += "start=" + std::to_string(p.start) + ", size=" + std::to_string(p.sectors) +
                  ", type=" + p.type + "\n";
    if (!make_empty_file(path, bytes) ||
        // A file is no block device: telling the kernel would only cost
        // sfdisk's quarter-second wait for it.
        !run_tool("printf '%s' " + shell_quoted(script) +
                      " | sfdisk -q --no-reread --no-tell-kernel " + shell_quoted(path),
                  &log))
        return false;
    for (const test_partition& p : parts) {
        if (!*p.fat) continue;
        // FAT12 holds at most 4084 clusters: larger ones there.
        const std::string cluster = std::string(p.fat) == "12" ? " -s 8" : " -s 1";
        // mkfs.fat takes the offset in sectors but the size in 1024-byte blocks: 2048 sectors are
        // passed as 1024, and an odd last sector is left out.
        if (!run_tool("mkfs.fat -F " + std::string(p.fat) + cluster + " --offset " +
                          std::to_string(p.start) + " " + shell_quoted(path) + " " +
                          std::to_string(p.sectors / 2),
                      &log))
            return false;
    }
    return true;
}

bool make_empty_file(const std::string& path, uint64_t bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool sized = ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    // close comes first in the condition so that the descriptor is closed even when sizing failed.
    return close(fd) == 0 && sized;
}

bool patch_file(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // Without O_CREAT a missing file is a failure, not a new file.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool put = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                     static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && put;
}

bool fix_vhd_checksum(const std::string& path, uint64_t at, bool header) {
    const std::size_t size = header ? 1024 : 512, field = header ? 36 : 64;
    const std::vector<uint8_t> whole = read_file(path);
    if (whole.size() < at + size) return false;
    uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (i < field || i >= field + 4) sum += whole[static_cast<std::size_t>(at + i)];
    // The sum skips its own field and is stored inverted, high byte first: 0x1234 gives FF FF ED
    // CB.
    sum = ~sum;
    return patch_file(path, at + field,
                      {static_cast<uint8_t>(sum >> 24), static_cast<uint8_t>(sum >> 16),
                       static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)});
}
