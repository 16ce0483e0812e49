// Windows threads, which reserve the stack size asked for; named through SetThreadDescription
// where Windows has it.
#include "run/test_thread.hpp"

#include <windows.h>

#include <string>
#include <utility>

#include "foundation/windows/wide_text.hpp"

namespace harness {

struct NativeTestThread {
    std::string name;
    std::function<void()> body;
    HANDLE handle = nullptr;
};

namespace {

// SetThreadDescription came with Windows 10 1607; looked up, so that the program still starts
// where it is missing.
void name_current_thread(const std::string& name) noexcept {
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

DWORD WINAPI run(void* argument) {
    const auto& started = *static_cast<const NativeTestThread*>(argument);
    name_current_thread(started.name);
    started.body();
    return 0;
}

}  // namespace

std::optional<TestThread> TestThread::start(std::string_view name, std::size_t stack_size,
                                            std::function<void()> body) {
    auto thread =
        std::make_unique<NativeTestThread>(NativeTestThread{std::string(name), std::move(body)});
    // 0 reserves the program's default. A reservation the system cannot make fails the start.
    const std::size_t reserved = stack_size == 0 ? 0 : usable_stack_size(stack_size);
    thread->handle = CreateThread(nullptr, reserved, run, thread.get(),
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread->handle == nullptr) {
        return std::nullopt;
    }
    // Started: from now on it is joined before it is freed.
    return TestThread(std::unique_ptr<NativeTestThread, Join>(thread.release()));
}

void TestThread::Join::operator()(NativeTestThread* thread) const noexcept {
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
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
