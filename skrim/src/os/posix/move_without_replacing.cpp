// The move that puts a message in place: never over another file. Linux's renameat2 refuses to
// replace; elsewhere, and where a file system refuses its flag, a link and an unlink serve.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/platform.hpp"
#include "os/posix/testing_seams.hpp"
#include "skrim/os/files.hpp"

namespace skrim {

namespace {

int system_move([[maybe_unused]] int from_fd, [[maybe_unused]] const char* from,
                [[maybe_unused]] int to_fd, [[maybe_unused]] const char* to) {
#if NATIVE_SKRIM_LINUX_CALLS
    return ::renameat2(from_fd, from, to_fd, to, RENAME_NOREPLACE);
#else
    errno = ENOSYS;  // none here: the link and the unlink serve
    return -1;
#endif
}

testing_seam::SystemMove move_by_system = system_move;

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
    if (move_by_system(from_fd, from.c_str(), to_fd, to.c_str()) == 0) {
        return {};
    }
    const int error = errno;
    // A file system that refuses the flag may look at the target first (FUSE, NFS): the state a
    // cut-short fallback left answers EEXIST there, never the refusal.
    if (error == EEXIST) {
        return finish_cut_short(from_fd, from, to_fd, to);
    }
    // NFS, 9p and FUSE answer the flag with EINVAL; old kernels and other systems lack the call.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP) {
        return ErrorCode(error);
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

void set_system_move(SystemMove call) {
    move_by_system = call != nullptr ? call : system_move;
}

}  // namespace testing_seam

}  // namespace skrim
