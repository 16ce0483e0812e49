#include "skrim/os/trusted_dir.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "foundation/platform.hpp"
#include "os/posix/posix_calls.hpp"
#include "os/trusted_dir_backend.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

// O_NOFOLLOW covers the last component alone, which is enough because open_at receives a single
// name and an open parent.
constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The mode a trusted directory of the caller's described by `info` must be given, or nothing
// when it is fine as it is.
std::optional<mode_t> private_mode(const FileInfo& info) {
    const auto mode = static_cast<mode_t>(info.permissions & 07777);
    // Writable by group or others: anyone of them could forge messages, so private it is.
    if ((mode & 0022) != 0) {
        // Read and search for others go as well, not just the write bit: 0775 becomes 0700.
        return 0700;
    }
    if ((mode & 0700) != 0700) {
        // Adds the owner's missing bits and leaves the rest: 0500 becomes 0700, and 0455 becomes
        // 0755.
        return mode | 0700;
    }
    return std::nullopt;
}

int open_dir_at(int parent_fd, const std::string& name) {
    int fd;
    do {
        fd = ::openat(parent_fd, name.c_str(), dir_flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Sets the mode of the directory `name` in `parent_fd`, which must still be the one `seen`
// (fstatat without following) describes (ESTALE otherwise). Only for a parent of the caller's that
// nobody else can write, so the entry checked is the one changed: no link can be swapped in.
Result<void> change_dir_mode_at(int parent_fd, const std::string& name, const struct stat& seen,
                                mode_t mode) {
#if NATIVE_SKRIM_LINUX_CALLS
    // A descriptor that names exactly that directory, even one we may not open for reading.
    const foundation::OwnedHandle path_fd(
        ::openat(parent_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::string through = "/proc/self/fd/" + std::to_string(path_fd.get());
    const auto examine_it = [&](struct stat& info) {
        return path_fd.valid() && ::fstat(path_fd.get(), &info) == 0;
    };
    const auto change_it = [&] { return ::chmod(through.c_str(), mode) == 0; };
#else
    const auto examine_it = [&](struct stat& info) {
        return ::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const auto change_it = [&] { return ::fchmodat(parent_fd, name.c_str(), mode, 0) == 0; };
#endif
    struct stat info {};
    if (!examine_it(info)) {
        return ErrorCode::last();
    }
    if (info.st_dev != seen.st_dev || info.st_ino != seen.st_ino || !S_ISDIR(info.st_mode)) {
        return ErrorCode(ESTALE);
    }
    return foundation::ok_or_last_error(change_it());
}

// A directory of ours that we may not even search (mode 0000 after umask 0777): make it private
// again, changing exactly the directory examined.
bool repair_unsearchable(int parent_fd, const std::string& name) {
    struct stat info {};
    if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        distrust_reason(file_info_of(info))) {
        return false;
    }
    std::optional<mode_t> mode = private_mode(file_info_of(info));
    return mode && change_dir_mode_at(parent_fd, name, info, *mode);
}

// Set-asides hold the directory's lock for a look and a rename. Whoever could open the directory
// can take that lock too and keep it (a descriptor outlives the mode that allowed it), so it is
// waited on for a bounded time, 1, 2, 4 ... ms apart: held, or the error (EWOULDBLOCK: still
// held by another).
constexpr int set_aside_wait_ms = 2000;

Result<void> lock_for_set_aside(int dir_fd) {
    int waited_ms = 0;
    for (int pause_ms = 1;;) {
        if (::flock(dir_fd, LOCK_EX | LOCK_NB) == 0) {
            return {};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || waited_ms >= set_aside_wait_ms) {
            return ErrorCode::last();
        }
        const int pause = std::min(pause_ms, set_aside_wait_ms - waited_ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        waited_ms += pause;
        pause_ms = std::min(pause_ms * 2, 100);
    }
}

// Renames `name` of the directory to a set-aside name that is free. Nobody else makes a name in
// a trusted directory, and the caller holds the directory's lock, which keeps other set-asides
// out: a name free at the look is still free at the rename.
Result<void> move_aside(int dir_fd, const std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = set_aside_name(name);
        struct stat taken {};
        if (::fstatat(dir_fd, aside.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;  // left by an earlier process of this pid
        }
        if (errno != ENOENT) {
            return ErrorCode::last();
        }
        return foundation::ok_or_last_error(
            ::renameat(dir_fd, name.c_str(), dir_fd, aside.c_str()) == 0);
    }
    return ErrorCode(EEXIST);
}

}  // namespace

std::string owner_refusal(const FileInfo& info) {
    return "it is owned by user " + std::to_string(info.owner) + ", not by you (user " +
           std::to_string(::geteuid()) + ")";
}

std::string others_refusal(const FileInfo& info) {
    return "others may use it (mode " + mode_text(info.permissions) + ")";
}

Result<foundation::OwnedHandle> open_parent_dir(const std::filesystem::path& parent) {
    foundation::OwnedHandle handle(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.valid()) {
        return ErrorCode::last();
    }
    return handle;
}

void set_aside_untrusted(const TrustedDir& dir, const std::string& name, const FileInfo& seen,
                         const std::string& why) {
    const std::string shown = (dir.path() / name).string();
    if (const Result<void> locked = lock_for_set_aside(dir.handle()); !locked) {
        if (locked.error().number() != EWOULDBLOCK) {
            throw_system_error("cannot set aside " + shown, locked.error());
        }
        throw SkrimError(exit_failure, "cannot set aside " + shown + ": " + dir.path().string() +
                                           " has been locked by another process for " +
                                           std::to_string(set_aside_wait_ms / 1000) + " s");
    }
    Result<void> moved;
    struct stat current {};
    if (::fstatat(dir.handle(), name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
        file_info_of(current).id == seen.id) {
        moved = move_aside(dir.handle(), name);
        if (moved) {
            report("skrim: set aside " + shown + ": " + why);
        }
    }
    ::flock(dir.handle(), LOCK_UN);
    if (!moved) {
        throw_system_error("cannot set aside " + shown, moved.error());
    }
}

std::optional<TrustedDir> TrustedDir::open_at(NativeHandle parent_fd, const std::string& name,
                                              std::filesystem::path path, bool create) {
    int fd = open_dir_at(parent_fd, name);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent_fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
            throw_system_error("cannot create directory " + path.string(), ErrorCode::last());
        }
        fd = open_dir_at(parent_fd, name);
    }
    if (fd < 0 && errno == EACCES && repair_unsearchable(parent_fd, name)) {
        fd = open_dir_at(parent_fd, name);
    }
    if (fd < 0) {
        const ErrorCode error = ErrorCode::last();
        if (is_missing(error)) {
            return std::nullopt;
        }
        struct stat info {};
        if ((is_link_refusal(error) || error.number() == ENOTDIR) &&
            ::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (auto why = distrust_reason(file_info_of(info))) {
                refuse_to_use(path, *why);
            }
        }
        throw_system_error("cannot open " + path.string(), error);
    }
    foundation::OwnedHandle opened(fd);
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) {
        throw_system_error("cannot examine " + path.string(), ErrorCode::last());
    }
    if (auto why = distrust_reason(file_info_of(info))) {
        refuse_to_use(path, *why);
    }
    if (std::optional<mode_t> mode = private_mode(file_info_of(info));
        mode && ::fchmod(opened.get(), *mode) != 0) {
        throw_system_error(
            "cannot make " + path.string() + " private (mode " + mode_text(info.st_mode) + ")",
            ErrorCode::last());
    }
    return TrustedDir(std::move(opened), std::move(path));
}

}  // namespace skrim
