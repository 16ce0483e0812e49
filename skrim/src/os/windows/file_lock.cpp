#include "skrim/os/file_lock.hpp"

#include "os/windows/windows_calls.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

// The lock is one byte far past any data: a lock of Windows keeps others from reading and writing
// the bytes it covers, and a lock file that keeps data (`sequence`) is read by whoever holds it.
constexpr DWORD lock_offset_low = 0xFFFFFFF0;
constexpr DWORD lock_offset_high = 0x7FFFFFFF;

// Windows 10's deletion with POSIX semantics; MinGW-w64 names the class only for later targets.
constexpr auto file_disposition_info_ex =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileIdExtdDirectoryRestartInfo + 1);

}  // namespace

Result<foundation::OwnedHandle> FileLock::open_file(const TrustedDir& dir, const std::string& name,
                                                    bool create) {
    const std::wstring path = path_in(dir, name);
    const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
    SECURITY_ATTRIBUTES* security = create ? private_attributes() : nullptr;
    // What the lock and the data of `sequence` need, and no more: a program that reads the file
    // without sharing its deletion (most do) would refuse DELETE, and every command with it. The
    // holder that removes the file asks for that right then (remove_locked).
    Result<foundation::OwnedHandle> file =
        open_path(path, GENERIC_READ | GENERIC_WRITE, disposition, 0, security);
    if (!file && file.error().number() == ERROR_ACCESS_DENIED) {
        return open_path(path, GENERIC_READ, disposition, 0, security);
    }
    return file;
}

// LockFileEx on the lock's byte; ERROR_LOCK_VIOLATION: held by another, without waiting.
Result<void> FileLock::lock(NativeHandle file, Mode mode, bool wait) {
    const DWORD flags = (mode == Mode::shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK) |
                        (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    OVERLAPPED at{};
    at.Offset = lock_offset_low;
    at.OffsetHigh = lock_offset_high;
    return foundation::ok_or_last_error(::LockFileEx(file, flags, 0, 1, 0, &at) != 0);
}

bool FileLock::is_busy(ErrorCode error) noexcept {
    return error.number() == ERROR_LOCK_VIOLATION || error.number() == ERROR_IO_PENDING;
}

// A file being deleted may answer access denied until its last handle closes.
bool FileLock::is_gone_from_path(ErrorCode error) noexcept {
    return is_missing(error) || is_transient(error);
}

// Through a handle of the holder's to the very file it holds, with POSIX semantics where the
// system has them, so the name goes at once and a waiter opening it makes a new file instead of
// meeting one being deleted. While another program has the file open without sharing its
// deletion, nobody may delete it: it stays, as a lock file that is still held stays, and goes at
// a later clean-up.
Result<void> FileLock::remove_locked(const TrustedDir&, const std::string&, NativeHandle file) {
    const foundation::OwnedHandle deleter(::ReOpenFile(file, DELETE, share_all, 0));
    if (!deleter.valid()) {
        const ErrorCode error = ErrorCode::last();
        if (error.number() == ERROR_SHARING_VIOLATION) {
            return {};
        }
        return error;
    }
    FILE_DISPOSITION_INFO_EX at_once{};
    at_once.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    if (::SetFileInformationByHandle(deleter.get(), file_disposition_info_ex, &at_once,
                                     sizeof at_once)) {
        return {};
    }
    FILE_DISPOSITION_INFO on_close{};
    on_close.DeleteFile = TRUE;
    return foundation::ok_or_last_error(::SetFileInformationByHandle(deleter.get(),
                                                                     FileDispositionInfo, &on_close,
                                                                     sizeof on_close) != 0);
}

}  // namespace skrim
