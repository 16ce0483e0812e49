/*
 * Uses Windows error codes as the program's error numbers. last takes the code the system left, of
 * picks one for a failure named by the program, and kind sorts codes into the names that
 * ErrorCode::description prints. Both sources share one number space, so a too_large failure
 * becomes ERROR_FILE_TOO_LARGE and reads as FileTooLarge, just as if Windows had reported it.
 */
#include "foundation/system_error.hpp"

#include <windows.h>

// On Windows an error is a Windows error code, as GetLastError gives it.
namespace foundation {

namespace {

// A code of Windows that MinGW-w64's headers do not name.
constexpr int error_directory_not_supported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED

}  // namespace

ErrorCode ErrorCode::last() noexcept {
    // The value belongs to the calling thread and later calls may overwrite it, so take it
    // straight after the failure.
    return ErrorCode(static_cast<int>(GetLastError()));
}

ErrorCode ErrorCode::of(Failure failure) noexcept {
    switch (failure) {
        case Failure::missing:
            return ErrorCode(ERROR_FILE_NOT_FOUND);
        case Failure::too_large:
            return ErrorCode(ERROR_FILE_TOO_LARGE);
        case Failure::out_of_memory:
            return ErrorCode(ERROR_NOT_ENOUGH_MEMORY);
        case Failure::is_directory:
            return ErrorCode(error_directory_not_supported);
        case Failure::ended_early:
            return ErrorCode(ERROR_HANDLE_EOF);
    }
    // Reached only by a value outside the cases above, since each of them returns.
    return ErrorCode(ERROR_INVALID_PARAMETER);
}

std::string_view ErrorCode::kind() const noexcept {
    // Undoes the cast to int made in last, so the number compares as the unsigned code Windows
    // gave.
    switch (static_cast<DWORD>(number_)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:
        case ERROR_ENVVAR_NOT_FOUND:
            return "NotFound";
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return "PermissionDenied";
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return "AlreadyExists";
        // read_some turns ERROR_BROKEN_PIPE into an end of input, so its callers do not see this
        // kind for a closed writer.
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return "BrokenPipe";
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_HANDLE:
            return "InvalidInput";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return "OutOfMemory";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "StorageFull";
        case ERROR_DIR_NOT_EMPTY:
            return "DirectoryNotEmpty";
        case ERROR_DIRECTORY:
            return "NotADirectory";
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_NAME:
            return "InvalidFilename";
        case ERROR_WRITE_PROTECT:
            return "ReadOnlyFilesystem";
        case ERROR_NOT_SAME_DEVICE:
            return "CrossesDevices";
        case ERROR_TOO_MANY_LINKS:
            return "TooManyLinks";
        case ERROR_CANT_RESOLVE_FILENAME:
            return "FilesystemLoop";
        case ERROR_CALL_NOT_IMPLEMENTED:
        case ERROR_NOT_SUPPORTED:
            return "Unsupported";
        case ERROR_FILE_TOO_LARGE:
            return "FileTooLarge";
        // is_transient does not go by this kind: it accepts the two violations below but neither
        // busy code.
        case ERROR_BUSY:
        case ERROR_PIPE_BUSY:
        case ERROR_SHARING_VIOLATION:  // another program holds the file open
        case ERROR_LOCK_VIOLATION:
            return "ResourceBusy";
        case ERROR_TIMEOUT:
        case ERROR_SEM_TIMEOUT:
        case WAIT_TIMEOUT:
            return "TimedOut";
        case ERROR_OPERATION_ABORTED:
            return "Interrupted";
        // Also the code that of gives for ended_early, so a file too short for read_exactly_at is
        // described this way.
        case ERROR_HANDLE_EOF:
            return "UnexpectedEof";
        case ERROR_IO_PENDING:
            return "WouldBlock";
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return "NotSeekable";
        default:
            // The description still carries the number and the message, so the code is not lost.
            return "Uncategorized";
    }
}

}  // namespace foundation
