#include "sigpipe_guard.hpp"

#include <pthread.h>

#include <ctime>

#include "foundation/platform.hpp"

namespace process {
namespace {

sigset_t sigpipe_only() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

SigpipeGuard::SigpipeGuard() noexcept {
    const sigset_t broken_pipe = sigpipe_only();
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &saved_mask_);
}

SigpipeGuard::~SigpipeGuard() {
    if (raised_) {
        const sigset_t broken_pipe = sigpipe_only();
#if NATIVE_SKRIM_LINUX_CALLS
        timespec no_wait{};
        sigtimedwait(&broken_pipe, nullptr, &no_wait);
#else
        // Without sigtimedwait: sigwait returns at once, as the failed write left the signal
        // pending on this thread; the look first keeps a write that raised none from blocking.
        sigset_t pending;
        int taken = 0;
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            sigwait(&broken_pipe, &taken);
        }
#endif
    }
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace process
