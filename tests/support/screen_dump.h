// Golden dumps of the screen model: 25 lines of characters (as UTF-8), a blank
// line, then 25 lines of attributes in hex, so that a diff shows what moved.
#pragma once

#include <gtest/gtest.h>

#include <string>

std::string screen_dump();
// Compares the screen with tests/golden/<name>.txt. With DOVARIZ_UPDATE_GOLDEN=1
// in the environment the file is written instead (review it before committing).
::testing::AssertionResult matches_golden(const std::string& name);
