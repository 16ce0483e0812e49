/*
 * Runs transfers as overlapped calls and waits for each to end. The constructor learns the
 * handle's type and, for a file, its current position. read and write start at position_, and
 * finish waits, moves position_ on and sets the handle's own position. A console, or a handle
 * whose event could not be made, gets a plain synchronous call instead, which leaves position_
 * unused.
 */
#include "handle_io.hpp"

namespace foundation::windows {

HandleIo::HandleIo(HANDLE handle) : handle_(handle) {
    const DWORD type = GetFileType(handle);
    is_file_ = type == FILE_TYPE_DISK;
    is_char_ = type == FILE_TYPE_CHAR;
    if (is_file_) {
        LARGE_INTEGER current{};
        if (SetFilePointerEx(handle, LARGE_INTEGER{}, &current, FILE_CURRENT)) {
            start_ = current.QuadPart;
            position_ = start_;
        }
    }
    if (!is_char_) {
        // Manual reset, as GetOverlappedResult needs, so the signal stays until the next transfer
        // starts and clears it.
        event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
}

HandleIo::~HandleIo() {
    if (event_ != nullptr) {
        CloseHandle(event_);
    }
}

Result<DWORD> HandleIo::read(char* buffer, DWORD size) {
    if (is_char_ || event_ == nullptr) {
        DWORD transferred = 0;
        if (!ReadFile(handle_, buffer, size, &transferred, nullptr)) {
            return ErrorCode::last();
        }
        return transferred;
    }
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    overlapped_.Offset = static_cast<DWORD>(position_);
    // The 64-bit position goes in as two halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    overlapped_.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position_) >> 32U);
    return finish(ReadFile(handle_, buffer, size, nullptr, &overlapped_));
}

Result<DWORD> HandleIo::write(const char* buffer, DWORD size) {
    if (is_char_ || event_ == nullptr) {
        DWORD transferred = 0;
        if (!WriteFile(handle_, buffer, size, &transferred, nullptr)) {
            return ErrorCode::last();
        }
        return transferred;
    }
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    overlapped_.Offset = static_cast<DWORD>(position_);
    overlapped_.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position_) >> 32U);
    return finish(WriteFile(handle_, buffer, size, nullptr, &overlapped_));
}

Result<DWORD> HandleIo::finish(BOOL started) {
    // ERROR_IO_PENDING means the transfer is under way, so it is waited for below. With another
    // error nothing started, and position_ stays as it was.
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        return ErrorCode::last();
    }
    DWORD transferred = 0;
    const bool done = GetOverlappedResult(handle_, &overlapped_, &transferred, TRUE) != FALSE;
    const ErrorCode error = ErrorCode::last();  // read before the calls below
    if (is_file_) {
        position_ += transferred;
    }
    if (is_file_) {
        // A synchronous handle moves its own position, an overlapped one keeps none: it is set
        // to where sequential transfers go on, and put back after a positioned one.
        LARGE_INTEGER moved{};
        moved.QuadPart = positioned_ ? start_ : position_;
        SetFilePointerEx(handle_, moved, nullptr, FILE_BEGIN);
    }
    if (!done) {
        return error;
    }
    return transferred;
}

}  // namespace foundation::windows
