/*
 * Moves and closes an owned descriptor, with -1 for none, and makes pipes whose ends are
 * close-on-exec.
 */
#include "process/file_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "process/system_error.hpp"
#include "standard_streams.hpp"

namespace process {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // A self-move must not close the descriptor it is to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FileDescriptor::close() noexcept {
    if (fd_ >= 0) {
        // Linux releases the descriptor even when close reports EINTR, so no retry.
        ::close(std::exchange(fd_, -1));
    }
}

Pipe make_pipe() {
    // This comes first because pipe2 hands out the lowest free numbers, which would be 0 to 2 if
    // those were closed.
    ensure_standard_streams_open();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw SystemError::last();
    }
    return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

}  // namespace process
