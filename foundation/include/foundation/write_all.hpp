#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/native_handle.hpp"

namespace foundation {

// Writes every byte, going on after short writes and EINTR, and waiting on a non-blocking
// descriptor (or an overlapped Windows handle) that is full. False on the first other error,
// with the error left for SystemError::last() (errno); how much was written by then is unknown.
bool write_all(NativeHandle fd, std::string_view bytes) noexcept;
// The same, telling in `written` how many bytes went out: all of them on success, those written
// before the error otherwise (so a caller knows whether its reader got a part).
bool write_all(NativeHandle fd, std::string_view bytes, std::size_t& written) noexcept;

}  // namespace foundation
