#include "skrim/os_calls.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/file_descriptor.hpp"
#include "foundation/platform.hpp"

namespace skrim {

namespace {

#if NATIVE_SKRIM_LINUX_CALLS
int real_rename_noreplace(int from_fd, const char* from, int to_fd, const char* to) {
    return ::renameat2(from_fd, from, to_fd, to, RENAME_NOREPLACE);
}
testing_seam::RenameNoReplace rename_noreplace = real_rename_noreplace;
#else
testing_seam::RenameNoReplace rename_noreplace = nullptr;
#endif

bool same_file(int from_fd, const std::string& from, int to_fd, const std::string& to) {
    struct stat a {};
    struct stat b {};
    return ::fstatat(from_fd, from.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(to_fd, to.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The target is taken. When it is the very file being moved, a move that was cut short after its
// link: finishing it is removing the old name. Otherwise EEXIST: something else is in the way.
int finish_cut_short(int from_fd, const std::string& from, int to_fd, const std::string& to) {
    if (!same_file(from_fd, from, to_fd, to)) {
        return EEXIST;
    }
    if (::unlinkat(from_fd, from.c_str(), 0) != 0 && errno != ENOENT) {
        return errno;
    }
    return 0;
}

// link refuses to replace as well; the old name goes once the new one exists.
int link_then_unlink(int from_fd, const std::string& from, int to_fd, const std::string& to) {
    if (::linkat(from_fd, from.c_str(), to_fd, to.c_str(), 0) != 0) {
        return errno == EEXIST ? finish_cut_short(from_fd, from, to_fd, to) : errno;
    }
    if (::unlinkat(from_fd, from.c_str(), 0) != 0 && errno != ENOENT) {
        return errno;
    }
    return 0;
}

}  // namespace

int move_without_replacing(int from_fd, const std::string& from, int to_fd, const std::string& to) {
    if (rename_noreplace != nullptr) {
        if (rename_noreplace(from_fd, from.c_str(), to_fd, to.c_str()) == 0) {
            return 0;
        }
        const int error = errno;
        // A file system that refuses the flag may look at the target first (FUSE, NFS): the
        // state a cut-short fallback left answers EEXIST there, never the refusal.
        if (error == EEXIST) {
            return finish_cut_short(from_fd, from, to_fd, to);
        }
        // NFS, 9p and FUSE answer the flag with EINVAL; old kernels lack the call.
        if (error != EINVAL && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP) {
            return error;
        }
    }
    return link_then_unlink(from_fd, from, to_fd, to);
}

int flush_to_disk(int fd) {
#ifdef F_FULLFSYNC
    // macOS's fsync leaves the data in the drive's cache; only this reaches the medium.
    if (::fcntl(fd, F_FULLFSYNC) == 0) {
        return 0;
    }
#endif
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

bool is_link_refusal(int error) {
#ifdef __FreeBSD__
    // FreeBSD answers O_NOFOLLOW on a symbolic link with EMLINK.
    if (error == EMLINK) {
        return true;
    }
#endif
    return error == ELOOP;
}

int change_dir_mode_at(int parent_fd, const std::string& name, const struct stat& seen,
                       mode_t mode) {
#if NATIVE_SKRIM_LINUX_CALLS
    // A descriptor that names exactly that directory, even one we may not open for reading.
    foundation::FileDescriptor path_fd(
        ::openat(parent_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!path_fd.valid()) {
        return errno;
    }
    if (::fstat(path_fd.get(), &info) != 0) {
        return errno;
    }
    if (info.st_dev != seen.st_dev || info.st_ino != seen.st_ino) {
        return ESTALE;
    }
    std::string through = "/proc/self/fd/" + std::to_string(path_fd.get());
    return ::chmod(through.c_str(), mode) == 0 ? 0 : errno;
#else
    // The parent is the caller's and nobody else's, so the entry checked is the one changed.
    struct stat info {};
    if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (info.st_dev != seen.st_dev || info.st_ino != seen.st_ino || !S_ISDIR(info.st_mode)) {
        return ESTALE;
    }
    return ::fchmodat(parent_fd, name.c_str(), mode, 0) == 0 ? 0 : errno;
#endif
}

const std::optional<std::string>& own_pid_namespace() {
    static const std::optional<std::string> name = []() -> std::optional<std::string> {
#if NATIVE_SKRIM_LINUX_CALLS
        char target[128];
        ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof target);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
            return std::string(target, static_cast<std::size_t>(length));
        }
#endif
        return std::nullopt;
    }();
    return name;
}

namespace testing_seam {

void set_rename_noreplace(RenameNoReplace call) {
#if NATIVE_SKRIM_LINUX_CALLS
    rename_noreplace = call != nullptr ? call : real_rename_noreplace;
#else
    rename_noreplace = call;
#endif
}

}  // namespace testing_seam

long long modified_ns(const struct stat& info) {
#ifdef __APPLE__
    const struct timespec& at = info.st_mtimespec;  // macOS's name for the POSIX st_mtim
#else
    const struct timespec& at = info.st_mtim;
#endif
    return static_cast<long long>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

}  // namespace skrim
