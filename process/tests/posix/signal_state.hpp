#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdio>

// Writes the signals this process ignores and those blocked in this thread as
// "ignored: 2 13\nblocked: 15\n" into `line`; returns the length. For the helper children.
inline int format_signal_state(char* line, std::size_t size) {
    struct sigaction action {};
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    int length = std::snprintf(line, size, "ignored:");
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            length += std::snprintf(line + length, size - length, " %d", sig);
        }
    }
    length += std::snprintf(line + length, size - length, "\nblocked:");
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&blocked, sig) == 1) {
            length += std::snprintf(line + length, size - length, " %d", sig);
        }
    }
    length += std::snprintf(line + length, size - length, "\n");
    return length;
}
