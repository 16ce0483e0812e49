#include "os_calls.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace fake_skrim {

foundation::NativeHandle standard_stream(StandardStream stream) {
    switch (stream) {
        case StandardStream::input:
            return STDIN_FILENO;
        case StandardStream::output:
            return STDOUT_FILENO;
        case StandardStream::error:
            break;
    }
    return STDERR_FILENO;
}

void append_to_file(const char* path, std::string_view bytes) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    // What the write answers is dropped (see the header); a cast to void would not tell GCC so
    // under _FORTIFY_SOURCE, where write is declared warn_unused_result.
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
}

void end_killed() {
    end_by_signal(SIGKILL);
}

void end_by_signal(int signal) {
    ::signal(signal, SIG_DFL);
    // A blocked signal would stay pending after raise, and the process would live on.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Reached when the signal's default action does not end the process; the code follows the
    // shell convention, such as 143 for signal 15.
    std::_Exit(128 + signal);
}

std::optional<process::ProcessId> start_holder() {
    // The fake runs no thread of its own here: the fork copies only this one.
    const pid_t holder = ::fork();
    if (holder == 0) {
        wait_for_ever();
    }
    if (holder < 0) {
        return std::nullopt;
    }
    return holder;
}

void wait_for_ever() {
    // pause returns after a signal handler has run, hence the loop.
    for (;;) {
        ::pause();
    }
}

}  // namespace fake_skrim
