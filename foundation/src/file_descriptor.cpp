#include "foundation/file_descriptor.hpp"

#include <unistd.h>

namespace foundation {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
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

}  // namespace foundation
