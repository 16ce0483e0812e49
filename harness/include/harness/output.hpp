#pragma once

#include <ostream>

namespace harness {

// The running test's own output stream: captured per test, or the console with capture off.
// It belongs to the test's thread; outside a test (threads a test starts included) it is
// std::cout.
std::ostream& test_output();

}  // namespace harness
