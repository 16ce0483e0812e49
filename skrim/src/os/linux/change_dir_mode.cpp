#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "os/posix/posix_calls.hpp"

namespace skrim {

Result<void> change_dir_mode_at(int parent_fd, const std::string& name, const struct stat& seen,
                                mode_t mode) {
    // A descriptor that names exactly that directory, even one we may not open for reading.
    foundation::OwnedHandle path_fd(
        ::openat(parent_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!path_fd.valid()) {
        return ErrorCode::last();
    }
    if (::fstat(path_fd.get(), &info) != 0) {
        return ErrorCode::last();
    }
    if (info.st_dev != seen.st_dev || info.st_ino != seen.st_ino) {
        return ErrorCode(ESTALE);
    }
    std::string through = "/proc/self/fd/" + std::to_string(path_fd.get());
    return foundation::ok_or_last_error(::chmod(through.c_str(), mode) == 0);
}

}  // namespace skrim
