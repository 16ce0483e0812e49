// Windows: frames from CaptureStackBackTrace, named by module and offset; a thread's description
// read back from Windows 10 1607 on, its stack from Windows 8 on.
#include "platform_expectations.hpp"

#include <windows.h>

#include "foundation/windows/wide_text.hpp"

namespace harness::testing {

bool captures_frames() {
    return true;
}

bool names_frames_after_functions() {
    return false;
}

std::optional<std::string> current_thread_name() {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    static const auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR description = nullptr;
    if (get_description == nullptr || FAILED(get_description(GetCurrentThread(), &description))) {
        return std::nullopt;
    }
    std::string name = foundation::windows::narrow(description);
    LocalFree(description);
    return name;
}

std::optional<std::size_t> current_thread_stack_size() {
    using GetLimits = void(WINAPI*)(PULONG_PTR, PULONG_PTR);
    static const auto get_limits = reinterpret_cast<GetLimits>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetCurrentThreadStackLimits")));
    if (get_limits == nullptr) {
        return std::nullopt;
    }
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    get_limits(&low, &high);
    return static_cast<std::size_t>(high - low);
}

// Windows keeps the whole name.
std::string kept_thread_name(std::string_view name) {
    return std::string(name);
}

}  // namespace harness::testing
