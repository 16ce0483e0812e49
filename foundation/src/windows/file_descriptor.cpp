/*
 * Closes the owned handle and marks the object empty in one step, so closing again does nothing.
 */
#include "foundation/file_descriptor.hpp"

#include <windows.h>

namespace foundation {

void FileDescriptor::close() noexcept {
    if (valid()) {
        CloseHandle(std::exchange(fd_, invalid_handle));
    }
}

}  // namespace foundation
