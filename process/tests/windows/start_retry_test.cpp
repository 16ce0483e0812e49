// A start that Windows (Wine, under load) fails for itself with ERROR_INTERNAL_ERROR is tried
// again a few times; any other failure stands at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/system_error.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"
#include "windows/create_process.hpp"

namespace {

// What each try of a start answers: an injected error, or 0 for the real CreateProcessW.
std::vector<DWORD> answers;
std::size_t tries = 0;

DWORD next_answer() {
    const DWORD answer = tries < answers.size() ? answers[tries] : 0;
    ++tries;
    return answer;
}

struct RetryCase {
    const char* name;
    std::vector<DWORD> answers;
    DWORD failure;  // 0: the child runs
    std::size_t tries;
};

class StartRetry : public testing::TestWithParam<RetryCase> {
  protected:
    void SetUp() override {
        answers = GetParam().answers;
        tries = 0;
        process::testing_seam::set_inject_start_failure(next_answer);
    }
    void TearDown() override { process::testing_seam::set_inject_start_failure(nullptr); }
};

TEST_P(StartRetry, TriesAgainOnlyWhatTheSystemFailedForItself) {
    const RetryCase& c = GetParam();
    try {
        const process::Output output = test_child("echo-stdin").stdin_bytes("once\n").run();
        EXPECT_EQ(c.failure, 0u) << "the start should have failed";
        EXPECT_EQ(output.stdout_bytes, "once\n");
    } catch (const foundation::SystemError& error) {
        EXPECT_EQ(static_cast<DWORD>(error.code()), c.failure) << error.description();
    }
    EXPECT_EQ(tries, c.tries);
}

constexpr auto internal = static_cast<DWORD>(ERROR_INTERNAL_ERROR);

INSTANTIATE_TEST_SUITE_P(
    Cases, StartRetry,
    testing::Values(
        RetryCase{"PassingInternalErrorsAreTriedAgain", {internal, internal}, 0, 3},
        RetryCase{"AnInternalErrorThatStaysStandsAfterEveryTry",
                  std::vector<DWORD>(process::internal_error_tries, internal), internal,
                  process::internal_error_tries},
        RetryCase{"AnyOtherFailureStandsAtOnce", {ERROR_ACCESS_DENIED}, ERROR_ACCESS_DENIED, 1}),
    [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

}  // namespace
