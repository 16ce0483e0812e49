#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "os/posix/posix_calls.hpp"

namespace skrim {

Result<void> change_dir_mode_at(int parent_fd, const std::string& name, const struct stat& seen,
                                mode_t mode) {
    // The parent is the caller's and nobody else's, so the entry checked is the one changed.
    struct stat info {};
    if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return ErrorCode::last();
    }
    if (info.st_dev != seen.st_dev || info.st_ino != seen.st_ino || !S_ISDIR(info.st_mode)) {
        return ErrorCode(ESTALE);
    }
    return foundation::ok_or_last_error(::fchmodat(parent_fd, name.c_str(), mode, 0) == 0);
}

}  // namespace skrim
