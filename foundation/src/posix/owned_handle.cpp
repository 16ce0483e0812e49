#include "foundation/owned_handle.hpp"

#include <unistd.h>

namespace foundation {

void OwnedHandle::close() noexcept {
    if (valid()) {
        // Linux releases the descriptor even when close reports EINTR, so no retry.
        ::close(std::exchange(fd_, invalid_handle));
    }
}

}  // namespace foundation
