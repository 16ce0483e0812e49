#include "run/thread_setup.hpp"

#include <windows.h>

#include "foundation/windows/wide_text.hpp"

namespace harness {

void name_current_thread(std::string_view name) noexcept {
    try {
        SetThreadDescription(GetCurrentThread(), foundation::windows::wide(name).c_str());
    } catch (...) {  // NOLINT(bugprone-empty-catch): a thread without its name still runs
    }
}

// Windows reserves stacks in whole units of its allocation granularity (64 KiB).
std::size_t usable_stack_size(std::size_t requested) noexcept {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::size_t unit =
        system.dwAllocationGranularity > 0 ? system.dwAllocationGranularity : 65536;
    return requested == 0 ? unit : (requested + unit - 1) / unit * unit;
}

}  // namespace harness
