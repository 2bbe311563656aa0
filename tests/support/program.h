// Shared test support: a fresh program state in a scratch directory, the
// program's ending caught instead of exiting, a scripted terminal (see
// program_run.h, which the fuzz targets and benchmarks share).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_values.h"

// A run of the entry on `args` (without the program's name) as main runs it,
// with no terminal for the editor, and what it printed on standard output
// and standard error.
struct run_result {
    int status;
    std::string out, err;
};
run_result run_printing(const std::vector<std::string>& args);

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
// scratch directory, PATH emptied so that no host elsewhere is found. A
// scripted terminal set by the test is taken back afterwards.
class program_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    scratch_dir scratch;

  private:
    std::string old_path_;
    bool had_path_ = false;
};
