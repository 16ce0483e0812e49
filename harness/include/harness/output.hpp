#pragma once

#include <ostream>

namespace harness {

// The running test's own output stream: captured per test, or the console with capture off.
// Outside a test it is standard output.
std::ostream& test_output();

}  // namespace harness
