#include "posix/sigpipe_guard.hpp"

namespace process {

// Without sigtimedwait: sigwait returns at once, as the failed write left the signal pending on
// this thread; the look first keeps a write that raised none from blocking.
void take_pending_sigpipe() noexcept {
    const sigset_t broken_pipe = sigpipe_only();
    sigset_t pending;
    int taken = 0;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        sigwait(&broken_pipe, &taken);
    }
}

}  // namespace process
