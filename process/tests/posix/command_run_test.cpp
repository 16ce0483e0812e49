// What only POSIX children show: arguments that are bytes, not text, and descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/utf8.hpp"
#include "platform_expectations.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using process::Output;

std::string posix_pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    }
    return bytes;
}

// A child that never reads leaves no SIGPIPE pending, whatever the number of runs.
TEST(CommandRun, LargeStdinNeverReadLeavesNoSigpipeBehindAcrossManyRuns) {
    std::string bytes = posix_pattern(1 << 20);
    for (int i = 0; i < 20; ++i) {
        Output output = test_child("exit").arg("0").stdin_bytes(bytes).run();
        ASSERT_EQ(output.status.code_or_minus_one(), 0);
    }
    expect_broken_pipe_signal_untouched();
}

// POSIX arguments are bytes: invalid UTF-8 reaches the child and comes back unchanged.
TEST(CommandRun, InvalidUtf8IsCapturedByteForByteAndDecodedWithReplacements) {
    Output output = test_child("write")
                        .arg("out \xFF end")
                        .arg(
                            "\xF0\x90\x80"
                            "A SENT:x \xC3\xA9")
                        .run();
    EXPECT_EQ(output.status.code_or_minus_one(), 0);
    EXPECT_EQ(output.stdout_bytes, "out \xFF end");
    EXPECT_EQ(output.stderr_bytes,
              "\xF0\x90\x80"
              "A SENT:x \xC3\xA9");
    EXPECT_EQ(foundation::utf8_lossy(output.stdout_bytes), "out \xEF\xBF\xBD end");
    EXPECT_EQ(foundation::utf8_lossy(output.stderr_bytes),
              "\xEF\xBF\xBD"
              "A SENT:x \xC3\xA9");
}

// Runs on several threads at once; children listing their descriptors must find only 0, 1 and
// 2 although other runs hold pipes at the same moment.
TEST(CommandRun, ChildrenSeeOnlyStandardDescriptorsWhileOtherRunsGoOn) {
    // An inheritable descriptor some other code left open must not reach the children either.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);

    constexpr int threads = 4;
    constexpr int runs_per_thread = 25;
    std::vector<std::vector<std::string>> failures(threads);
    std::vector<std::thread> workers;
    workers.reserve(threads);
    std::string input = posix_pattern(256 << 10);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < runs_per_thread; ++i) {
                if (t % 2 == 0) {
                    Output output = test_child("list-fds").run();
                    if (output.stdout_bytes != "0 1 2" || output.status.code != 0) {
                        failures[t].push_back(output.stdout_bytes + " / " +
                                              output.status.to_string());
                    }
                } else {
                    Output output = test_child("echo-stdin").stdin_bytes(input).run();
                    if (output.stdout_bytes != input) {
                        failures[t].push_back("echo lost bytes");
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    ::close(leaked);
    for (int t = 0; t < threads; ++t) {
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].front();
    }
}

}  // namespace
