/*
 * Routes test output and failure notes to the calling thread's innermost scope. Each scope
 * remembers the one before it and restores it on destruction, so nested scopes must end in reverse
 * order.
 */
#include <iostream>

#include "harness/failure.hpp"
#include "harness/output.hpp"
#include "run/test_output_scope.hpp"

namespace harness {

namespace {

thread_local TestOutputScope* current_scope = nullptr;

}  // namespace

std::ostream& test_output() {
    return current_scope != nullptr ? current_scope->stream() : std::cout;
}

void add_failure_note(std::string note) {
    // Outside any scope the note is dropped.
    if (current_scope != nullptr) {
        current_scope->add_failure_note(std::move(note));
    }
}

TestOutputScope::TestOutputScope(std::ostream& stream) : stream_(stream), previous_(current_scope) {
    current_scope = this;
}

TestOutputScope::~TestOutputScope() {
    current_scope = previous_;
}

}  // namespace harness
