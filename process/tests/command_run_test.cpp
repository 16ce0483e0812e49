#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform_expectations.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using process::Output;

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    }
    return bytes;
}

// The bytes of a case: a text, or a pattern of the given size made only when the case runs, so
// that listing the cases, which every test process does first, costs nothing.
struct Bytes {
    std::string text;
    std::size_t pattern_size = 0;

    std::string get() const { return pattern_size == 0 ? text : pattern(pattern_size); }
};

struct StdinCase {
    const char* name;
    const char* mode;
    const char* mode_argument;
    std::optional<Bytes> stdin_bytes;
    int expected_code;
    std::optional<Bytes> expected_stdout;  // unchecked when empty
};

class StdinTest : public testing::TestWithParam<StdinCase> {};

TEST_P(StdinTest, RunCompletesWithTheExpectedOutput) {
    const StdinCase& c = GetParam();
    process::Command command = test_child(c.mode);
    if (*c.mode_argument != '\0') {
        command.arg(c.mode_argument);
    }
    if (c.stdin_bytes) {
        command.stdin_bytes(c.stdin_bytes->get());
    }
    Output output = command.run();
    EXPECT_EQ(output.status.code_or_minus_one(), c.expected_code) << output.stderr_bytes;
    if (c.expected_stdout) {
        const std::string expected = c.expected_stdout->get();
        EXPECT_TRUE(output.stdout_bytes == expected) << "stdout has " << output.stdout_bytes.size()
                                                     << " bytes, expected " << expected.size();
    }
    expect_broken_pipe_signal_untouched();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StdinTest,
    testing::Values(
        // Without bytes the child must see end of input at once (it would hang otherwise).
        StdinCase{"NoStdinReadsEndOfFile", "count-stdin", "", std::nullopt, 0, Bytes{"0"}},
        StdinCase{"EmptyStdinReadsEndOfFile", "count-stdin", "", Bytes{""}, 0, Bytes{"0"}},
        StdinCase{"BinaryStdinPassesUnchanged", "echo-stdin", "",
                  Bytes{std::string("a\0b\xFF\xC3\n", 6)}, 0,
                  Bytes{std::string("a\0b\xFF\xC3\n", 6)}},
        // More than the pipes hold both ways: writing and reading must overlap.
        StdinCase{"LargeStdinEchoedBack", "echo-stdin", "", Bytes{"", 3 << 20}, 0,
                  Bytes{"", 3 << 20}},
        StdinCase{"SmallStdinNeverRead", "exit", "7", Bytes{"hello\n"}, 7, Bytes{""}},
        // The child is gone long before 8 MiB fit in the pipe: the writer meets EPIPE.
        StdinCase{"LargeStdinNeverRead", "exit", "7", Bytes{"", 8 << 20}, 7, Bytes{""}}),
    [](const testing::TestParamInfo<StdinCase>& info) { return std::string(info.param.name); });

std::string flood_stream(std::size_t size, int stream) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (i + static_cast<std::size_t>(stream)) % 26);
    }
    return bytes;
}

class FloodTest : public testing::TestWithParam<std::size_t> {};

// The child alternates 4 KiB on stdout and stderr: reading one stream to its end before the
// other would stall it once the other pipe is full.
TEST_P(FloodTest, BothStreamsAreDrainedAtOnce) {
    std::size_t size = GetParam();
    Output output = test_child("flood").arg(std::to_string(size)).run();
    EXPECT_EQ(output.status.code_or_minus_one(), 0);
    ASSERT_EQ(output.stdout_bytes.size(), size);
    ASSERT_EQ(output.stderr_bytes.size(), size);
    EXPECT_TRUE(output.stdout_bytes == flood_stream(size, 1));
    EXPECT_TRUE(output.stderr_bytes == flood_stream(size, 2));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FloodTest,
                         testing::Values(std::size_t{0}, std::size_t{(1 << 20) + 1},
                                         std::size_t{3 << 20}));

}  // namespace
