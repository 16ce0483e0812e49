#include "skrim/os/processes.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <winternl.h>

#include <cstdio>

#include "foundation/owned_handle.hpp"

namespace skrim {

NativeHandle standard_input() noexcept {
    return ::GetStdHandle(STD_INPUT_HANDLE);
}

NativeHandle standard_output() noexcept {
    return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

NativeHandle standard_error() noexcept {
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

Result<void> prepare_process() noexcept {
    // A write to a pipe whose reader left fails (ERROR_NO_DATA): nothing ends the process, so
    // there is no signal to ignore. A missing standard stream is held by NUL, stdin write-only and
    // stdout read-only as on POSIX, so using it fails instead of reaching a file opened later.
    // What skrim creates is made private by its own access list, not by a umask.
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (const DWORD stream : streams) {
        const HANDLE held = ::GetStdHandle(stream);
        if (held != nullptr && held != INVALID_HANDLE_VALUE) {
            continue;
        }
        const DWORD access = stream == STD_OUTPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
        const HANDLE null = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (null == INVALID_HANDLE_VALUE || !::SetStdHandle(stream, null)) {
            return ErrorCode::last();
        }
    }
    // Bytes as they are: no line feed of a message or a help text becomes CR LF.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A failing disk or a crash is reported, never waited on in a dialog box.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    return {};
}

long long current_process_id() noexcept {
    return static_cast<long long>(::GetCurrentProcessId());
}

long long parent_process_id() noexcept {
    // The id of the process this one was started by, as the system recorded it at the start (a
    // snapshot of every process costs milliseconds under Wine).
    PROCESS_BASIC_INFORMATION basic{};
    ULONG size = 0;
    if (::NtQueryInformationProcess(::GetCurrentProcess(), ProcessBasicInformation, &basic,
                                    sizeof basic, &size) != 0) {
        return 0;
    }
    return static_cast<long long>(basic.InheritedFromUniqueProcessId);
}

namespace {

// Process ids are multiples of 4 below 2^32; 0 is the idle process, never an owner.
bool names_a_process(long long pid) noexcept {
    return pid > 0 && pid <= 0xffffffffLL;
}

// The creation time of the open process, in 100 ns ticks since 1601; 0 when it cannot be had.
long long created_at(HANDLE process) noexcept {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return static_cast<long long>((static_cast<ULONGLONG>(created.dwHighDateTime) << 32) |
                                  created.dwLowDateTime);
}

}  // namespace

long long process_start_time(long long pid) noexcept {
    if (!names_a_process(pid)) {
        return 0;
    }
    foundation::OwnedHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process.valid()) {
        // No process of that id (ended, and nobody holds it): a later one given the id is
        // another. Any other failure (another user's process) tells nothing.
        return ::GetLastError() == ERROR_INVALID_PARAMETER ? start_of_no_process : 0;
    }
    return created_at(process.get());
}

bool process_alive(long long pid, long long started) noexcept {
    if (!names_a_process(pid) || started == start_of_no_process) {
        return false;
    }
    foundation::OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                                                  FALSE, static_cast<DWORD>(pid)));
    if (!process.valid()) {
        // There, but another user's: alive, as POSIX's EPERM says.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    // The id given to a later process: the recorded owner is gone. A start that cannot be read
    // proves nothing either way.
    if (started != 0) {
        const long long now_started = created_at(process.get());
        if (now_started != 0 && now_started != started) {
            return false;
        }
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.get(), &code)) {
        return true;  // there, and what cannot be checked counts as in use
    }
    // A process may exit with the code that means "still active": the wait tells.
    return code == STILL_ACTIVE && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

const std::optional<std::string>& own_pid_namespace() {
    static const std::optional<std::string> none;  // Windows has no pid namespaces
    return none;
}

std::int64_t wall_clock_ns() noexcept {
    // 100 ns ticks since 1601.
    constexpr std::int64_t ticks_from_1601_to_1970 = 116'444'736'000'000'000LL;
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return (ticks - ticks_from_1601_to_1970) * 100;
}

long long boot_time_ns() noexcept {
    // 100 ns ticks: the wall clock since 1601, and the time since boot without sleep, as Linux's
    // CLOCK_MONOTONIC counts it.
    constexpr long long ticks_from_1601_to_1970 = 116'444'736'000'000'000LL;
    FILETIME wall{};
    ::GetSystemTimePreciseAsFileTime(&wall);
    ULONGLONG since_boot = 0;
    ::QueryUnbiasedInterruptTime(&since_boot);
    const long long wall_ticks =
        static_cast<long long>((static_cast<ULONGLONG>(wall.dwHighDateTime) << 32) |
                               wall.dwLowDateTime) -
        ticks_from_1601_to_1970;
    const long long ns = (wall_ticks - static_cast<long long>(since_boot)) * 100;
    return ns > 0 ? ns : 0;
}

bool run_detached(const std::function<void()>&, std::initializer_list<NativeHandle>) {
    // No fork: the command frees the trash itself, slower but all the same.
    return false;
}

}  // namespace skrim
