#include "sigpipe_guard.hpp"

#include <pthread.h>

#include <ctime>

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
        timespec no_wait{};
        sigtimedwait(&broken_pipe, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace process
