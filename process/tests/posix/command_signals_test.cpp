/*
 * Checks how signals show in a child's exit status, and that the caller's own signal setup stays
 * out of its children. The first tests have a child raise a signal or exit with a code, then read
 * the status back as fields and as text. The fixture ignores and blocks signals in the test
 * process around each of its tests, and the children started meanwhile report or act on what they
 * were given.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <string>

#include "posix/signal_state.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using process::Output;

struct SignalCase {
    int signal;
    const char* name;
};

class KilledBySignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(KilledBySignalTest, HasNoExitCodeAndNamesTheSignal) {
    const SignalCase& c = GetParam();
    Output output = test_child("raise").arg(std::to_string(c.signal)).run();
    EXPECT_FALSE(output.status.code.has_value()) << output.stderr_bytes;
    // With no exit code to give, -1 stands in: a child ended by SIGKILL has an empty code and
    // signal 9.
    EXPECT_EQ(output.status.code_or_minus_one(), -1);
    EXPECT_EQ(output.status.signal, c.signal);
    EXPECT_FALSE(output.status.success());
    EXPECT_EQ(output.status.to_string(), signal_text(c.signal, c.name));
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledBySignalTest,
                         testing::Values(SignalCase{SIGKILL, "SIGKILL"},
                                         SignalCase{SIGTERM, "SIGTERM"},
                                         SignalCase{SIGUSR1, "SIGUSR1"},
                                         SignalCase{SIGPIPE, "SIGPIPE"}));

TEST(CommandRun, ExitCodesAreKeptWhole) {
    for (int code : {0, 1, 3, 101, 255}) {
        Output output = test_child("exit").arg(std::to_string(code)).run();
        EXPECT_EQ(output.status.code, code);
        EXPECT_EQ(output.status.to_string(), "exit status: " + std::to_string(code));
    }
}

// What the test process does with signals for itself must not reach its children.
class CallerSignalHandlingTest : public testing::Test {
  protected:
    // Ignored signals and the blocked mask survive an exec, unlike handlers, so a child would
    // inherit exactly these unless the start resets them.
    void SetUp() override {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved_sigpipe_), 0);
        ASSERT_EQ(sigaction(SIGINT, &ignore, &saved_sigint_), 0);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGTERM);
        sigaddset(&block, SIGUSR2);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &saved_mask_), 0);
    }
    void TearDown() override {
        pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
        sigaction(SIGINT, &saved_sigint_, nullptr);
        sigaction(SIGPIPE, &saved_sigpipe_, nullptr);
    }

  private:
    struct sigaction saved_sigpipe_ {};
    struct sigaction saved_sigint_ {};
    sigset_t saved_mask_{};
};

// Both ways of starting are checked; an inherited setup would list signals after the colons.
TEST_F(CallerSignalHandlingTest, ChildStartsWithNothingIgnoredOrBlocked) {
    Output run = test_child("signal-state").run();
    EXPECT_EQ(run.stdout_bytes, "ignored:\nblocked:\n");
    process::Output spawned = test_child("signal-state").spawn().wait_with_output();
    EXPECT_EQ(spawned.stdout_bytes, "ignored:\nblocked:\n");
}

// If the ignored SIGPIPE reached the child, its write would fail with EPIPE instead of ending it.
TEST_F(CallerSignalHandlingTest, ChildWritingToABrokenPipeDiesOfSigpipe) {
    Output output = test_child("broken-pipe").run();
    EXPECT_EQ(output.status.to_string(), signal_text(SIGPIPE, "SIGPIPE")) << output.stderr_bytes;
}

}  // namespace
