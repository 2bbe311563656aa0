/*
 * Turns the screen model into text and checks that text against a stored file. screen_dump walks
 * the cells twice, once for characters and once for attributes, and matches_golden either writes
 * the dump out as the new expectation or compares it whole, looking for a line to report only
 * after a mismatch.
 */
#include "support/screen_dump.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/cp437.h"

std::string screen_dump() {
    std::string out;
    for (int y = 1; y <= con::screen_rows; ++y) {
        for (int x = 1; x <= con::screen_cols; ++x)
            out += con::cp437_to_utf8(con::at(x, y).ch);
        out += '\n';
    }
    out += '\n';
    char hex[4];
    for (int y = 1; y <= con::screen_rows; ++y) {
        for (int x = 1; x <= con::screen_cols; ++x) {
            std::snprintf(hex, sizeof hex, "%02X", con::at(x, y).attr);
            if (x > 1) out += ' ';
            out += hex;
        }
        out += '\n';
    }
    return out;
}

::testing::AssertionResult matches_golden(const std::string& name) {
    std::string file = std::string(DOVARIZ_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
    std::string actual = screen_dump();
    const char* update = std::getenv("DOVARIZ_UPDATE_GOLDEN");
    // Only the first character counts. In this mode nothing is compared and the result is a
    // success.
    if (update && *update == '1') {
        std::ofstream(file, std::ios::binary) << actual;
        return ::testing::AssertionSuccess() << "wrote " << file;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "no golden file " << file;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual) return ::testing::AssertionSuccess();
    // Report the first differing line to make the failure readable.
    std::istringstream a(actual), e(expected.str());
    std::string la, le;
    int line = 1;
    while (std::getline(a, la) && std::getline(e, le) && la == le)
        ++line;
    return ::testing::AssertionFailure()
           << "screen differs from " << file << " at dump line " << line << "\n  expected: " << le
           << "\n  actual:   " << la;
}
