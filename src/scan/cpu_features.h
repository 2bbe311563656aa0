// What the x86-64 processor and its operating system run, for the table
// search's choice of code.
#pragma once

// Asked of the processor the first time, not at start: the compiler's own
// feature test (__builtin_cpu_supports) puts a constructor into the program
// that asks a dozen questions at every start, and under a virtual machine
// each one costs microseconds, more than the rest of a usage text's run.
// Both are false on other processors.
bool cpu_runs_avx2();
bool cpu_runs_avx512bw(); // with AVX-512F
