#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/native_handle.hpp"
#include "foundation/result.hpp"

namespace foundation {

// Writes every byte, going on after short writes and EINTR, and waiting on a non-blocking
// descriptor (or an overlapped Windows handle) that is full. The error of the first other failure
// ends it; how much was written by then is unknown.
Result<void> write_all(NativeHandle fd, std::string_view bytes) noexcept;
// The same, telling in `written` how many bytes went out: all of them on success, those written
// before the error otherwise (so a caller knows whether its reader got a part).
Result<void> write_all(NativeHandle fd, std::string_view bytes, std::size_t& written) noexcept;

}  // namespace foundation
