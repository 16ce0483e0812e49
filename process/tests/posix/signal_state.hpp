#pragma once

#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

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

// What format_signal_state writes for these signals, in its order (by number, which differs
// between architectures: SIGUSR2 is 12 on x86 and 17 on MIPS).
inline std::string signal_state_text(std::initializer_list<int> ignored,
                                     std::initializer_list<int> blocked) {
    std::string text;
    for (const auto& [label, signals] :
         {std::pair{"ignored:", ignored}, std::pair{"\nblocked:", blocked}}) {
        std::vector<int> sorted(signals);
        std::sort(sorted.begin(), sorted.end());
        text += label;
        for (const int signal : sorted) {
            text += " " + std::to_string(signal);
        }
    }
    return text + "\n";
}

// How an exit status names a death by `signal`: "signal: 9 (SIGKILL)" on Linux.
inline std::string signal_text(int signal, const char* name) {
    return "signal: " + std::to_string(signal) + " (" + name + ")";
}
