#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

// A test process started with closed standard streams (CI gives none for stdin): pipe ends
// must not take their numbers, or an inherited stdin would be another run's pipe (closed at
// exec) and whatever the process prints would go into a child's pipe.
void run_with_closed_standard_streams() {
    ::close(0);
    ::close(1);
    ::close(2);
    process::Output inherited = test_child("describe-stdin").spawn().wait_with_output();
    process::Output echoed = test_child("echo-stdin").stdin_bytes("through stdin").run();
    bool right = inherited.stdout_bytes.rfind("other ", 0) == 0 && echoed.status.code == 0 &&
                 echoed.stdout_bytes == "through stdin" && echoed.stderr_bytes == "echoed\n";
    std::_Exit(right ? 0 : 1);
}

TEST(StandardStreams, ClosedStandardStreamsDoNotConfuseTheChild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_with_closed_standard_streams(), testing::ExitedWithCode(0), "");
}

}  // namespace
