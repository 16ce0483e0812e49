#include "run/thread_setup.hpp"

#include <windows.h>

#include "foundation/windows/wide_text.hpp"

namespace harness {

// SetThreadDescription came with Windows 10 1607; looked up, so that the program still starts
// where it is missing.
void name_current_thread(std::string_view name) noexcept {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description == nullptr) {
        return;
    }
    try {
        set_description(GetCurrentThread(), foundation::windows::wide(name).c_str());
    } catch (...) {  // NOLINT(bugprone-empty-catch): a thread without its name still runs
    }
}

// Windows reserves stacks in whole units of its allocation granularity (64 KiB).
std::size_t usable_stack_size(std::size_t requested) noexcept {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::size_t unit =
        system.dwAllocationGranularity > 0 ? system.dwAllocationGranularity : 65536;
    return requested == 0 ? unit : in_whole_units(requested, unit);
}

}  // namespace harness
