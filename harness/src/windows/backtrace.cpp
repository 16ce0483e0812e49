// The frames of Windows: CaptureStackBackTrace, each frame named by its module and the offset in
// it, as backtrace_symbols names a function a program keeps to itself (a MinGW program exports
// none, and its debug information is not what Windows reads).
#include "failure/backtrace.hpp"

#include <windows.h>

#include <cstdio>

namespace harness {

namespace {

std::string frame_name(const char* address) {
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(address), &module) ||
        GetModuleFileNameW(module, path, MAX_PATH) == 0) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%p", static_cast<const void*>(address));
        return text;
    }
    const wchar_t* name = path;
    for (const wchar_t* c = path; *c != L'\0'; ++c) {
        if (*c == L'\\' || *c == L'/') {
            name = c + 1;
        }
    }
    char text[MAX_PATH + 32];
    std::snprintf(text, sizeof text, "%ls+0x%llx", name,
                  static_cast<unsigned long long>(address - reinterpret_cast<const char*>(module)));
    return text;
}

}  // namespace

// Not inlined, so that its own frame is always the one left out below.
[[gnu::noinline]] std::vector<std::string> capture_backtrace(int skip) {
    constexpr DWORD max_frames = 62;
    void* addresses[max_frames];
    const USHORT count =
        CaptureStackBackTrace(static_cast<DWORD>(skip + 1), max_frames, addresses, nullptr);
    std::vector<std::string> frames;
    for (USHORT index = 0; index < count; ++index) {
        // A return address lies after the call; one byte back is still inside the caller.
        frames.push_back(frame_name(static_cast<const char*>(addresses[index]) - 1));
    }
    return frames;
}

}  // namespace harness
