// Shared pieces of the fuzz targets: one scratch directory per process that
// is made current and emptied before each input; the program's ending caught,
// the scripted terminal and the file checks come from the test support.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"

// Once per process: the scratch directory, an empty PATH (no host elsewhere
// is ever found), standard output to /dev/null, the ending caught.
void harness_init();
// Before each input: fresh program state, the scratch directory current and empty.
void begin_input();
// After each input: no scripted keys or fault seam left behind, state reset.
void end_input();

// The harness's own loops over whole files are left out of the coverage and
// the address checks: they would only slow the fuzzer and steer it.
#define PLAIN_CODE __attribute__((no_sanitize("coverage", "address")))

// A broken invariant: prints what broke and aborts, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
