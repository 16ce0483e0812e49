// A small program built on the harness, run as a child process by the end-to-end tests.
#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "demo_run.hpp"
#include "harness/harness.hpp"

namespace {

void adds_numbers() {
    harness::assert_eq(2 + 2, 4);
}

// The printed line is expected in the report only with --show-output or without capture.
void joins_words() {
    harness::test_output() << "joining words\n";
    HARNESS_ASSERT(std::string("ab") + "cd" == "abcd");
}

// The end-to-end tests quote the printed line, the message and both values, so they change
// together.
void fails_with_output() {
    harness::test_output() << "about to compare\n";
    harness::assert_eq(1 + 1, 3, "sums differ");
}

// Not the harness's own failure type, so its report carries no source location.
void throws_foreign_exception() {
    throw std::runtime_error("disk on fire");
}

// Long enough to end last when four threads run the tests.
void sleeps_a_while() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Throws so that a run by mistake counts as a failure.
void needs_network() {
    throw std::logic_error("an ignored test must not run");
}

// Not in name order, so the sorted order of the reports comes from the harness.
constexpr std::array registry{
    harness::TestEntry{"adds_numbers", adds_numbers, {}},
    harness::TestEntry{"joins_words", joins_words, {}},
    harness::TestEntry{"fails_with_output", fails_with_output, {}},
    harness::TestEntry{"throws_foreign_exception", throws_foreign_exception, {}},
    harness::TestEntry{"sleeps_a_while", sleeps_a_while, {}},
    harness::TestEntry{
        "needs_network", needs_network, {.ignored = true, .ignore_reason = "no network here"}},
};

}  // namespace

int main(int argc, char** argv) {
    return harness::test_main(argc, argv, registry,
                              {.environment_prefix = harness::testing::demo_variable_prefix,
                               .help = harness::testing::demo_program_help,
                               .version = harness::testing::demo_program_version});
}
