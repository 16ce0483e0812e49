#include "file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "errors.hpp"

namespace skrim {

FileLock::FileLock(const std::filesystem::path& lock_file, Mode mode)
    : fd_(open_cloexec(lock_file, O_RDWR | O_CREAT | O_NOFOLLOW, 0600)) {
    if (!fd_.valid()) {
        throw_system_error("cannot open lock " + lock_file.string(), errno);
    }
    int operation = mode == Mode::kShared ? LOCK_SH : LOCK_EX;
    while (::flock(fd_.get(), operation) != 0) {
        if (errno != EINTR) {
            throw_system_error("cannot lock " + lock_file.string(), errno);
        }
    }
}

}  // namespace skrim
