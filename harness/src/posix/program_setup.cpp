#include "run/program_setup.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "run/standard_streams.hpp"

namespace harness {

// Only the default disposition is replaced: a handler the program installed stays. Child
// processes get their own dispositions reset by whoever starts them.
void set_up_program() noexcept {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

void end_on_interrupt(void (*clean_up)() noexcept) {
    // A signal the program was started with ignored (nohup's SIGHUP, a background job's SIGINT)
    // stays ignored.
    sigset_t interrupts;
    sigemptyset(&interrupts);
    bool any = false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            sigaddset(&interrupts, signal);
            any = true;
        }
    }
    // Blocked here, before any other thread starts, so every later thread has them blocked and
    // only the waiting thread takes them: no handler runs, so nothing needs to be
    // async-signal-safe.
    if (!any || pthread_sigmask(SIG_BLOCK, &interrupts, nullptr) != 0) {
        return;
    }
    std::thread([interrupts, clean_up] {
        int signal = 0;
        while (sigwait(&interrupts, &signal) != 0) {
        }
        stop_standard_streams();
        clean_up();
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        sigaction(signal, &default_action, nullptr);
        sigset_t raised;
        sigemptyset(&raised);
        sigaddset(&raised, signal);
        pthread_sigmask(SIG_UNBLOCK, &raised, nullptr);
        raise(signal);
        _exit(128 + signal);  // not reached: the default handling ends the program
    }).detach();
}

bool stdout_is_terminal() noexcept {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace harness
