/*
 * Chooses the current test's own stream, or std::cout when no scope is current.
 */
#include "harness/output.hpp"

#include <iostream>

#include "run/test_output_scope.hpp"

namespace harness {

std::ostream& test_output() {
    TestOutputScope* const scope = TestOutputScope::current();
    return scope != nullptr ? scope->stream() : std::cout;
}

}  // namespace harness
