/*
 * Closes a held handle once: the member becomes invalid_handle before CloseHandle runs.
 */
#include "foundation/owned_handle.hpp"

#include <windows.h>

namespace foundation {

void OwnedHandle::close() noexcept {
    if (valid()) {
        CloseHandle(std::exchange(fd_, invalid_handle));
    }
}

}  // namespace foundation
