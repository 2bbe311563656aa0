// Shared test support: a fresh program state in a scratch directory, the
// program's ending caught instead of exiting, scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Thrown by end_program in tests.
struct program_ended {
    int status;
};

// Catches end_program: the test sees a program_ended exception.
void catch_program_end();
// Runs `body` until the program ends: its exit status, or -1 if it returned.
int status_of(const std::function<void()>& body);

// The keys getch hands out, in order; once they run out getch reads Esc.
void script_keys(const std::vector<int>& keys);
// Extended key: 0, then its scan code.
std::vector<int> ext(int scan);
// Mouse events in a key script: each goes to the screen whose key loop reads
// next, as the terminal hands it on. Positions are screen columns and rows.
std::vector<int> click(int x, int y);
std::vector<int> wheel(bool up, int x, int y, bool shift = false, bool ctrl = false);

// A scratch directory that exists for one test; the working directory is
// made the scratch directory and put back afterwards.
class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    const std::string& native() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
    std::string old_cwd_;
};

// A test fixture: fresh program state, end caught, working directory in a
// scratch directory, PATH emptied so that no host elsewhere is found.
class program_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    scratch_dir scratch;

  private:
    std::string old_path_;
    bool had_path_ = false;
};

// Reads a whole file; empty when it does not exist.
std::vector<uint8_t> read_file(const std::string& native_path);
bool file_exists(const std::string& native_path);
// A file's modification time, and whether two times are equal to the nanosecond.
timespec mtime_of(const std::string& native_path);
bool same_time(const timespec& a, const timespec& b);
// Descriptors open in this process: a way out that forgets a file shows here.
int open_descriptors();
