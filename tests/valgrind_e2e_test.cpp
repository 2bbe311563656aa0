// One whole session of the built program under Valgrind's memcheck, in a real
// terminal: start, a colour change, the preview, the help viewer and OK. No
// invalid access, no use of an uninitialised value, no definite leak.
// (What ncurses still holds at the end is "still reachable" and not counted.)
#include "support/e2e_fixture.h"

#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

using valgrind_e2e = end_to_end;

TEST_F(valgrind_e2e, AWholeSessionIsClean) {
    if (sanitized) GTEST_SKIP() << "built with sanitizers; memcheck cannot run beside them";
    std::string valgrind = run_program({"sh", "-c", "command -v valgrind"});
    while (!valgrind.empty() && valgrind.back() == '\n')
        valgrind.pop_back();
    if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";

    const std::string log = (run->term.dir() / "valgrind.log").string();
    run->start("", 80, 25,
               shell_quote(valgrind) +
                   " --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite"
                   " --log-file=" +
                   shell_quote(log));
    // Memcheck is slow: generous waits throughout.
    ASSERT_TRUE(eventually([&] { return run->term.shows("QM Color Editor"); }, 120))
        << run->term.text() << read_text(log);

    run->term.send_keys({"PPage"});
    ASSERT_TRUE(eventually([&] { return cell_at(34, 7).fg == xterm_of(12); }, 60));
    run->term.send_keys({"F2"});
    ASSERT_TRUE(eventually([&] { return run->term.shows("QM Preview Screen"); }, 60));
    run->term.send_keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return run->term.shows("QM Color Editor"); }, 60));
    run->term.send_keys({"F1"});
    ASSERT_TRUE(eventually([&] { return run->term.shows("INTRODUCTION TO COLOR EDITOR"); }, 60));
    run->term.send_keys({"NPage"});
    ASSERT_TRUE(eventually([&] { return run->term.shows("SELECTION TITLES"); }, 60));
    run->term.send_keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return run->term.shows("QM Color Editor"); }, 60));
    run->term.send_keys({"C-j"});

    int status = run->wait_for_end(180);
    std::string report = read_text(log);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    EXPECT_TRUE(report.find("definitely lost: 0 bytes") != std::string::npos ||
                report.find("no leaks are possible") != std::string::npos)
        << report;
    auto after = read_file(run->host());
    ASSERT_EQ(after.size(), host_before.size());
    EXPECT_EQ(after[sample_record(2)], 0x1C) << "OK wrote the change";
    expect_terminal_given_back();
}

} // namespace
