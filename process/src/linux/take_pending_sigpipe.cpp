/*
 * Takes a pending SIGPIPE off the thread; the zero timeout makes it return at once when there is
 * none.
 */
#include <ctime>

#include "posix/sigpipe_guard.hpp"

namespace process {

void take_pending_sigpipe() noexcept {
    const sigset_t broken_pipe = sigpipe_only();
    timespec no_wait{};
    sigtimedwait(&broken_pipe, nullptr, &no_wait);
}

}  // namespace process
