#pragma once

#include <span>

#include "harness/failure.hpp"
#include "harness/output.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// Parses the command line, runs the selected tests of the registry and prints the report.
// Returns the process exit status: 0 when every selected test passed, 101 otherwise.
int test_main(int argc, const char* const* argv, std::span<const TestEntry> registry);

}  // namespace harness
