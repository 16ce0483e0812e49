#include "stdin_writer.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace process {
namespace {

void write_ignoring_errors(foundation::FileDescriptor& fd, std::string_view bytes) {
    // A write to a pipe without reader raises SIGPIPE on the writing thread. Blocked here, it
    // stays pending on this thread alone and is taken back below; the process-wide disposition
    // is left as the test process set it.
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);

    bool got_broken_pipe = false;
    while (!bytes.empty()) {
        ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            got_broken_pipe = errno == EPIPE;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    fd.close();

    if (got_broken_pipe) {
        timespec no_wait{};
        sigtimedwait(&broken_pipe, nullptr, &no_wait);
    }
}

}  // namespace

std::jthread start_stdin_writer(foundation::FileDescriptor write_end, std::string_view bytes) {
    return std::jthread(
        [fd = std::move(write_end), bytes]() mutable { write_ignoring_errors(fd, bytes); });
}

}  // namespace process
