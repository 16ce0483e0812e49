/*
 * Keeps the current scope per thread: construction installs a scope and destruction restores the
 * previous one, so a scope must end on the thread that created it.
 */
#include "run/test_output_scope.hpp"

namespace harness {

namespace {

thread_local TestOutputScope* current_scope = nullptr;

}  // namespace

TestOutputScope::TestOutputScope(std::ostream& stream) : stream_(stream), previous_(current_scope) {
    current_scope = this;
}

TestOutputScope::~TestOutputScope() {
    current_scope = previous_;
}

TestOutputScope* TestOutputScope::current() noexcept {
    return current_scope;
}

}  // namespace harness
