#include "foundation/windows/retry.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/windows/testing_seams.hpp"

// ntdll's own status of the last failed call, which tells a file being deleted from a plain
// access denial; MinGW-w64's headers do not declare it.
extern "C" NTSYSAPI LONG NTAPI RtlGetLastNtStatus(void);

namespace foundation::windows {

namespace {

constexpr LONG status_delete_pending = static_cast<LONG>(0xC0000056);
constexpr DWORD error_delete_pending = 303;  // ERROR_DELETE_PENDING

testing_seam::InjectFailure inject_failure = nullptr;

}  // namespace

bool is_transient(ErrorCode error) noexcept {
    const auto number = static_cast<DWORD>(error.number());
    if (number == ERROR_SHARING_VIOLATION || number == ERROR_LOCK_VIOLATION ||
        number == error_delete_pending) {
        return true;
    }
    return number == ERROR_ACCESS_DENIED && RtlGetLastNtStatus() == status_delete_pending;
}

Result<void> retry_loop(Result<void> (*attempt)(void*), bool (*passing)(void*, ErrorCode),
                        void* context) {
    // 1 + 2 + ... + 64 ms, then 100 ms at a time: about two seconds before the failure stands.
    constexpr int tries = 24;
    auto pause = std::chrono::milliseconds(1);
    for (int tried = 1;; ++tried) {
        Result<void> done;
        if (const DWORD injected = inject_failure != nullptr ? inject_failure() : 0;
            injected != 0) {
            done = ErrorCode(static_cast<int>(injected));
        } else {
            done = attempt(context);
        }
        if (done) {
            return done;
        }
        const ErrorCode error = done.error();
        const bool passes = passing != nullptr ? passing(context, error) : is_transient(error);
        if (tried == tries || !passes) {
            return error;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

namespace testing_seam {

void set_inject_failure(InjectFailure call) {
    inject_failure = call;
}

}  // namespace testing_seam

}  // namespace foundation::windows
