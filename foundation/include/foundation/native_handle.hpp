#pragma once

namespace foundation {

// What the system names an open file, pipe or process by: a descriptor on POSIX, a HANDLE on
// Windows. Only the backends look inside; the rest of the program passes it along.
#if defined(_WIN32)
using NativeHandle = void*;
inline constexpr NativeHandle invalid_handle = nullptr;
// INVALID_HANDLE_VALUE, which some calls give where others give a null handle.
inline bool is_valid_handle(NativeHandle handle) noexcept {
    return handle != invalid_handle && handle != reinterpret_cast<NativeHandle>(-1);
}
#else
using NativeHandle = int;
inline constexpr NativeHandle invalid_handle = -1;
inline bool is_valid_handle(NativeHandle handle) noexcept {
    return handle >= 0;
}
#endif

}  // namespace foundation
