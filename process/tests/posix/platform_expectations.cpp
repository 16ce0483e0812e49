/*
 * Answers for POSIX what the tests ask about how a child ended, whether a process still exists and
 * how this process treats SIGPIPE. The checks read state without changing it; only
 * set_environment_variable alters the process.
 */
#include "platform_expectations.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "posix/signal_state.hpp"

bool ended_by_force(const process::ExitStatus& status) {
    return !status.code && status.signal == SIGKILL;
}

const std::string forced_end_text = signal_text(SIGKILL, "SIGKILL");

bool ended_by_broken_pipe(const process::ExitStatus& status) {
    return !status.code && status.signal == SIGPIPE;
}

bool process_is_gone(process::ProcessId pid) {
    // Signal 0 delivers nothing and only tests for existence. EPERM would mean the process exists,
    // so only ESRCH counts; a zombie still exists until it is reaped.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool process_has_ended(process::ProcessId pid) {
    if (process_is_gone(pid)) {
        return true;
    }
    // Linux says whether it is a zombie; elsewhere it counts as running.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name may itself contain a parenthesis, so the last one ends it: "7 (a) b) Z 1" matches
    // from ") Z ". Without the file the text is empty and the answer is false.
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && text.compare(name_end, 4, ") Z ") == 0;
}

foundation::OwnedHandle hold_process_id(process::ProcessId) {
    return {};
}

void expect_broken_pipe_signal_untouched() {
    struct sigaction action {};
    // With a null new action this only reads the current one.
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);
}

// NOLINTBEGIN(concurrency-mt-unsafe): no other thread runs while a test changes it
void set_environment_variable(const char* name, const char* value) {
    // Null removes the variable, while "" leaves it set but empty.
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}
// NOLINTEND(concurrency-mt-unsafe)
