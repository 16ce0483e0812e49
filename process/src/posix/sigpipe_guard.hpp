#pragma once

#include <csignal>

namespace process {

// A signal set of SIGPIPE alone.
sigset_t sigpipe_only() noexcept;

// Takes back the SIGPIPE pending on this thread, where it is blocked: with sigtimedwait on
// Linux (linux/), with sigpending and sigwait elsewhere (posix/).
void take_pending_sigpipe() noexcept;

// Keeps a write to a pipe whose reader is gone from raising SIGPIPE on the process: the signal
// is blocked in the calling thread while the guard lives, and one that a write raised (it
// failed with EPIPE) is taken back before the thread's mask is put back. The process-wide
// disposition stays as the test process set it.
class SigpipeGuard {
  public:
    SigpipeGuard() noexcept;
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

    // Call after a write failed with EPIPE: the SIGPIPE it raised is pending on this thread.
    void take_back_raised() noexcept { raised_ = true; }

  private:
    sigset_t saved_mask_{};
    bool raised_ = false;
};

}  // namespace process
