#include "os/posix/no_replace_move.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "skrim/os/files.hpp"

namespace skrim {

namespace {

RenameNoReplace rename_noreplace = system_rename_noreplace();

bool same_file(int from_fd, const std::string& from, int to_fd, const std::string& to) {
    struct stat a {};
    struct stat b {};
    return ::fstatat(from_fd, from.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(to_fd, to.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The target is taken. When it is the very file being moved, a move that was cut short after its
// link: finishing it is removing the old name. Otherwise EEXIST: something else is in the way.
Result<void> finish_cut_short(int from_fd, const std::string& from, int to_fd,
                              const std::string& to) {
    if (!same_file(from_fd, from, to_fd, to)) {
        return ErrorCode(EEXIST);
    }
    if (::unlinkat(from_fd, from.c_str(), 0) != 0 && errno != ENOENT) {
        return ErrorCode::last();
    }
    return {};
}

// link refuses to replace as well; the old name goes once the new one exists.
Result<void> link_then_unlink(int from_fd, const std::string& from, int to_fd,
                              const std::string& to) {
    if (::linkat(from_fd, from.c_str(), to_fd, to.c_str(), 0) != 0) {
        if (errno == EEXIST) {
            return finish_cut_short(from_fd, from, to_fd, to);
        }
        return ErrorCode::last();
    }
    if (::unlinkat(from_fd, from.c_str(), 0) != 0 && errno != ENOENT) {
        return ErrorCode::last();
    }
    return {};
}

}  // namespace

Result<void> move_without_replacing(const TrustedDir& from_dir, const std::string& from,
                                    const TrustedDir& to_dir, const std::string& to) {
    const int from_fd = from_dir.handle();
    const int to_fd = to_dir.handle();
    if (rename_noreplace != nullptr) {
        if (rename_noreplace(from_fd, from.c_str(), to_fd, to.c_str()) == 0) {
            return {};
        }
        const int error = errno;
        // A file system that refuses the flag may look at the target first (FUSE, NFS): the
        // state a cut-short fallback left answers EEXIST there, never the refusal.
        if (error == EEXIST) {
            return finish_cut_short(from_fd, from, to_fd, to);
        }
        // NFS, 9p and FUSE answer the flag with EINVAL; old kernels lack the call.
        if (error != EINVAL && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP) {
            return ErrorCode(error);
        }
    }
    return link_then_unlink(from_fd, from, to_fd, to);
}

Result<void> flush_to_disk(NativeHandle file) {
#ifdef F_FULLFSYNC
    // macOS's fsync leaves the data in the drive's cache; only this reaches the medium.
    if (::fcntl(file, F_FULLFSYNC) == 0) {
        return {};
    }
#endif
    while (::fsync(file) != 0) {
        if (errno != EINTR) {
            return ErrorCode::last();
        }
    }
    return {};
}

namespace testing_seam {

void set_rename_noreplace(RenameNoReplace call) {
    rename_noreplace = call != nullptr ? call : system_rename_noreplace();
}

}  // namespace testing_seam

}  // namespace skrim
