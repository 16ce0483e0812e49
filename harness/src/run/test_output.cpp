#include <iostream>

#include "harness/output.hpp"
#include "run/test_output_scope.hpp"

namespace harness {

namespace {

thread_local std::ostream* current_output = nullptr;

}  // namespace

std::ostream& test_output() {
    return current_output != nullptr ? *current_output : std::cout;
}

TestOutputScope::TestOutputScope(std::ostream& stream) : previous_(current_output) {
    current_output = &stream;
}

TestOutputScope::~TestOutputScope() {
    current_output = previous_;
}

}  // namespace harness
