#include "run/program_setup.hpp"

#include <signal.h>
#include <unistd.h>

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

bool stdout_is_terminal() noexcept {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace harness
