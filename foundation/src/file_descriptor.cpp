/*
 * Move assignment closes the handle it holds before taking the other's, which becomes invalid.
 */
#include "foundation/file_descriptor.hpp"

namespace foundation {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, invalid_handle);
    }
    return *this;
}

}  // namespace foundation
