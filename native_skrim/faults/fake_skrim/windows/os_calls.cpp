#include "os_calls.hpp"

#include <windows.h>

#include <string>

#include "foundation/windows/wide_text.hpp"

namespace fake_skrim {

foundation::NativeHandle standard_stream(StandardStream stream) {
    switch (stream) {
        case StandardStream::input:
            return GetStdHandle(STD_INPUT_HANDLE);
        case StandardStream::output:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case StandardStream::error:
            break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

void append_to_file(const char* path, std::string_view bytes) {
    const HANDLE file = CreateFileW(foundation::windows::wide(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    // Wine makes a write of FILE_APPEND_DATA two steps, finding the end and then writing there,
    // so the lines of processes appending at once overwrote each other: each append holds a lock
    // on one byte far past any data while it finds the end and writes.
    OVERLAPPED lock_byte{};
    lock_byte.Offset = 0xFFFFFFF0;
    lock_byte.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock_byte) != 0;
    DWORD written = 0;
    if (SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END)) {
        static_cast<void>(
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
    if (locked) {
        UnlockFileEx(file, 0, 1, 0, &lock_byte);
    }
    CloseHandle(file);
}

// TerminateProcess skips exit handlers and DLL detach calls, and the exit code is that of an
// access violation.
void end_killed() {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(EXCEPTION_ACCESS_VIOLATION));
    ExitProcess(static_cast<UINT>(EXCEPTION_ACCESS_VIOLATION));
}

// The signal number is ignored: every signal ends with the same exit code.
void end_by_signal(int) {
    end_killed();
}

// The fake opens no inheritable handle of its own, so its standard handles, made inheritable,
// are all that the holder inherits. It stays in the fake's job.
std::optional<process::ProcessId> start_holder() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        }
    }
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) {
            return std::nullopt;
        }
        // A truncated path returns the full buffer size: 260 of 260 doubles the buffer to 520 and
        // retries.
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    // The quotes keep a path with spaces as one argument; CreateProcessW may write to this buffer,
    // so it must be mutable.
    std::wstring command_line = L"\"" + self + L"\" " + foundation::windows::wide(holder_argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(self.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started)) {
        return std::nullopt;
    }
    // Closing these handles leaves the holder running; the caller gets only its id.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return started.dwProcessId;
}

void wait_for_ever() {
    for (;;) {
        Sleep(INFINITE);
    }
}

}  // namespace fake_skrim
