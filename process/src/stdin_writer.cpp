/*
 * Feeds bytes to a descriptor from a separate thread, which owns the descriptor and closes it
 * after the last byte or a failed write, so that the reader sees end of input.
 */
#include "stdin_writer.hpp"

#include <unistd.h>

#include <cerrno>

#include "sigpipe_guard.hpp"

namespace process {
namespace {

void write_ignoring_errors(foundation::FileDescriptor& fd, std::string_view bytes) {
    SigpipeGuard guard;
    while (!bytes.empty()) {
        ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Only a write that failed with EPIPE raised the signal, so only then is one taken
            // back.
            if (errno == EPIPE) {
                guard.take_back_raised();
            }
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    fd.close();
}

}  // namespace

std::jthread start_stdin_writer(foundation::FileDescriptor write_end, std::string_view bytes) {
    return std::jthread(
        [fd = std::move(write_end), bytes]() mutable { write_ignoring_errors(fd, bytes); });
}

}  // namespace process
