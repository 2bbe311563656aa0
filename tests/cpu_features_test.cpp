// The processor's features as the table search asks for them, against the
// compiler's own test of the same features.
#include <gtest/gtest.h>

#include "scan/cpu_features.h"

namespace {

TEST(cpu_features, AgreeWithTheCompilersOwnTest) {
#if defined(__x86_64__)
    EXPECT_EQ(cpu_runs_avx2(), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(cpu_runs_avx512bw(),
              __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));
#else
    EXPECT_FALSE(cpu_runs_avx2());
    EXPECT_FALSE(cpu_runs_avx512bw());
#endif
}

} // namespace
