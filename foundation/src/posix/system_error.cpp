/*
 * Gives ErrorCode its POSIX meaning: it captures errno, gives the program's own failures an errno
 * number, and names the kind of a number. The two switches run in opposite directions, of() from a
 * Failure to a number and kind() from a number to a name. A failure the program finds itself is
 * therefore described like one from the system: too_large becomes EFBIG, whose kind is
 * "FileTooLarge".
 */
#include "foundation/system_error.hpp"

#include <cerrno>

// On POSIX an error is an errno value.
namespace foundation {

ErrorCode ErrorCode::last() noexcept {
    // errno belongs to the calling thread and a later call may overwrite it; the copy taken here
    // no longer changes.
    return ErrorCode(errno);
}

ErrorCode ErrorCode::of(Failure failure) noexcept {
    // There is no default, so a compiler can warn when a new Failure lacks its case. The return
    // after the switch serves values outside the enumerators.
    switch (failure) {
        case Failure::missing:
            return ErrorCode(ENOENT);
        case Failure::too_large:
            return ErrorCode(EFBIG);
        case Failure::out_of_memory:
            return ErrorCode(ENOMEM);
        case Failure::is_directory:
            return ErrorCode(EISDIR);
        // Shares its number with a real input/output error, so the two look alike afterwards;
        // kind() has no case for EIO and answers "Uncategorized".
        case Failure::ended_early:
            return ErrorCode(EIO);
    }
    return ErrorCode(EINVAL);
}

// The views returned point at string literals, so they stay valid after the ErrorCode is gone.
std::string_view ErrorCode::kind() const noexcept {
    switch (number_) {
        case E2BIG:
            return "ArgumentListTooLong";
        case EADDRINUSE:
            return "AddrInUse";
        case EADDRNOTAVAIL:
            return "AddrNotAvailable";
        case EBUSY:
            return "ResourceBusy";
        case ECONNABORTED:
            return "ConnectionAborted";
        case ECONNREFUSED:
            return "ConnectionRefused";
        case ECONNRESET:
            return "ConnectionReset";
        case EDEADLK:
            return "Deadlock";
        case EDQUOT:
            return "FilesystemQuotaExceeded";
        case EEXIST:
            return "AlreadyExists";
        case EFBIG:
            return "FileTooLarge";
        case EHOSTUNREACH:
            return "HostUnreachable";
        case EINTR:
            return "Interrupted";
        case EINVAL:
            return "InvalidInput";
        case EISDIR:
            return "IsADirectory";
        case ELOOP:
            return "FilesystemLoop";
        case ENOENT:
            return "NotFound";
        case ENOMEM:
            return "OutOfMemory";
        case ENOSPC:
            return "StorageFull";
        case ENOSYS:
            return "Unsupported";
        case EMLINK:
            return "TooManyLinks";
        case ENAMETOOLONG:
            return "InvalidFilename";
        case ENETDOWN:
            return "NetworkDown";
        case ENETUNREACH:
            return "NetworkUnreachable";
        case ENOTCONN:
            return "NotConnected";
        case ENOTDIR:
            return "NotADirectory";
        case ENOTEMPTY:
            return "DirectoryNotEmpty";
        case EPIPE:
            return "BrokenPipe";
        case EROFS:
            return "ReadOnlyFilesystem";
        case ESPIPE:
            return "NotSeekable";
        case ESTALE:
            return "StaleNetworkFileHandle";
        case ETIMEDOUT:
            return "TimedOut";
        case ETXTBSY:
            return "ExecutableFileBusy";
        case EXDEV:
            return "CrossesDevices";
        case EINPROGRESS:
            return "InProgress";
        // Both refusals get one name; a caller that must tell them apart has to compare number().
        case EACCES:
        case EPERM:
            return "PermissionDenied";
        // EWOULDBLOCK is the same number as EAGAIN on Linux, where a second case for it would not
        // compile.
        case EAGAIN:
            return "WouldBlock";
        // Numbers without a case of their own end here, 0 included; number() still tells them
        // apart.
        default:
            return "Uncategorized";
    }
}

}  // namespace foundation
