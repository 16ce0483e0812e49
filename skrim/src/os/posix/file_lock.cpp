#include "skrim/os/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/posix_calls.hpp"

namespace skrim {

// Exclusive flock over NFS needs the file open for writing; a lock file that an old umask left
// read-only still serves a local flock. O_NONBLOCK: something other than a file at the path (a
// FIFO) must not hold the opener up.
Result<foundation::OwnedHandle> FileLock::open_file(const TrustedDir& dir, const std::string& name,
                                                    bool create) {
    const int creating = create ? O_CREAT : 0;
    Result<foundation::OwnedHandle> fd =
        open_cloexec_at(dir.handle(), name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | creating, 0600);
    if (!fd && fd.error().number() == EACCES) {
        return open_cloexec_at(dir.handle(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | creating,
                               0600);
    }
    return fd;
}

// flock, going on after a signal.
Result<void> FileLock::lock(NativeHandle file, Mode mode, bool wait) {
    const int operation = (mode == Mode::shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
    while (::flock(file, operation) != 0) {
        if (errno != EINTR) {
            return ErrorCode::last();
        }
    }
    return {};
}

bool FileLock::is_busy(ErrorCode error) noexcept {
    return error.number() == EWOULDBLOCK;
}

bool FileLock::is_gone_from_path(ErrorCode error) noexcept {
    return is_missing(error);
}

Result<void> FileLock::remove_locked(const TrustedDir& dir, const std::string& name, NativeHandle) {
    return foundation::ok_or_last_error(::unlinkat(dir.handle(), name.c_str(), 0) == 0);
}

}  // namespace skrim
