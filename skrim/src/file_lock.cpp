#include "skrim/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "skrim/errors.hpp"

namespace skrim {

FileLock::FileLock(const TrustedDir& dir, const std::string& name, Mode mode)
    // Read access is all flock needs, so a lock file left read-only by an old umask still works.
    : fd_(open_cloexec_at(dir.fd(), name, O_RDONLY | O_CREAT | O_NOFOLLOW, 0600)) {
    if (!fd_.valid()) {
        throw_system_error("cannot open lock " + (dir.path() / name).string(), errno);
    }
    int operation = mode == Mode::kShared ? LOCK_SH : LOCK_EX;
    while (::flock(fd_.get(), operation) != 0) {
        if (errno != EINTR) {
            throw_system_error("cannot lock " + (dir.path() / name).string(), errno);
        }
    }
}

}  // namespace skrim
