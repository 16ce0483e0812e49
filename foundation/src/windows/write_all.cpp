#include "foundation/write_all.hpp"

#include <windows.h>

#include "handle_io.hpp"

namespace foundation {

Result<void> write_all(NativeHandle fd, std::string_view bytes) noexcept {
    std::size_t written = 0;
    return write_all(fd, bytes, written);
}

Result<void> write_all(NativeHandle fd, std::string_view bytes, std::size_t& written) noexcept {
    written = 0;
    if (bytes.empty()) {
        return {};
    }
    windows::HandleIo io(fd);
    while (!bytes.empty()) {
        // A write to a pipe completes whole or fails whole: in pieces, the count of a write that
        // meets a reader gone half way tells how much it took.
        constexpr std::size_t piece = 65536;
        const Result<DWORD> count =
            io.write(bytes.data(), static_cast<DWORD>(bytes.size() < piece ? bytes.size() : piece));
        if (!count) {
            return count.error();
        }
        bytes.remove_prefix(*count);
        written += *count;
    }
    return {};
}

}  // namespace foundation
