// A scratch tree for the file-service tests: files, directories and links
// made under the scratch directory, drives mounted through DOVARIZ_DRIVES.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "support/program.h"

// The process's working directory.
inline std::string cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

inline std::string read_text(const std::string& native) {
    auto bytes = read_file(native);
    return std::string(bytes.begin(), bytes.end());
}

class dos_tree : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        char real[PATH_MAX];
        ASSERT_NE(realpath(scratch.native().c_str(), real), nullptr);
        root_ = real;
    }
    void TearDown() override {
        unsetenv("DOVARIZ_DRIVES");
        program_test::TearDown();
    }

    // Native path of `rel` under the scratch directory (symbolic links resolved).
    std::string at(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }
    // The scratch directory as a DOS path on C:, without the drive ("\tmp\...").
    std::string dos_root() const {
        std::string text = root_;
        for (char& c : text)
            if (c == '/') c = '\\';
        return text;
    }
    // The same in upper case, as the search along PATH gives it.
    std::string dos_root_upper() const {
        std::string text = dos_root();
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

    void make_dir(const std::string& rel) { std::filesystem::create_directories(at(rel)); }
    void make_file(const std::string& rel, const std::string& body = "x") {
        std::filesystem::create_directories(std::filesystem::path(at(rel)).parent_path());
        std::ofstream(at(rel), std::ios::binary) << body;
    }
    void make_link(const std::string& target, const std::string& rel) {
        ASSERT_EQ(symlink(target.c_str(), at(rel).c_str()), 0);
    }
    // Mounts drives ("D=dosd;E=other", relative to the scratch directory).
    void mount(const std::string& mapping) {
        std::string text, entry;
        size_t start = 0;
        while (start <= mapping.size()) {
            size_t end = mapping.find(';', start);
            if (end == std::string::npos) end = mapping.size();
            entry = mapping.substr(start, end - start);
            start = end + 1;
            if (entry.size() > 2) entry = entry.substr(0, 2) + at(entry.substr(2));
            text += (text.empty() ? "" : ";") + entry;
        }
        setenv("DOVARIZ_DRIVES", text.c_str(), 1);
        fresh_files();
    }
    std::string root_;
};
