/*
 * Move assignment closes the handle held before taking the other's, which is left invalid;
 * self-assignment changes nothing.
 */
#include "foundation/owned_handle.hpp"

namespace foundation {

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, invalid_handle);
    }
    return *this;
}

}  // namespace foundation
