/*
 * Scopes a SIGPIPE block to one thread; the destructor drains only what take_back_raised reported.
 */
#include "posix/sigpipe_guard.hpp"

#include <pthread.h>

namespace process {

sigset_t sigpipe_only() noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

SigpipeGuard::SigpipeGuard() noexcept {
    const sigset_t broken_pipe = sigpipe_only();
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &saved_mask_);
}

SigpipeGuard::~SigpipeGuard() {
    // Drained while still blocked, as restoring a mask that lets SIGPIPE through would deliver it.
    if (raised_) {
        take_pending_sigpipe();
    }
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace process
