#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

// A test process started with closed standard streams (CI gives none for stdin): the pipes
// must not take their numbers, or the child's streams get mixed up.
void run_with_closed_standard_streams() {
    ::close(0);
    ::close(1);
    ::close(2);
    process::Output output = test_child("echo-stdin").stdin_bytes("through stdin").run();
    bool right = output.status.code == 0 && output.stdout_bytes == "through stdin" &&
                 output.stderr_bytes == "echoed\n";
    std::_Exit(right ? 0 : 1);
}

TEST(StandardStreams, ClosedStandardStreamsDoNotConfuseTheChild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_with_closed_standard_streams(), testing::ExitedWithCode(0), "");
}

}  // namespace
