#include "skrim/os/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/posix_calls.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"

namespace skrim {

namespace {

std::string shown(const TrustedDir& dir, const std::string& name) {
    return (dir.path() / name).string();
}

// Whether the file open at `fd` is still the one at `name`: a lock taken on a file that was
// removed (or replaced) meanwhile guards nothing.
bool still_at_path(const TrustedDir& dir, const std::string& name, int fd) {
    struct stat locked {};
    struct stat current {};
    if (::fstat(fd, &locked) != 0) {
        throw_system_error("cannot examine lock " + shown(dir, name), errno);
    }
    if (::fstatat(dir.handle(), name.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            throw_system_error("cannot examine lock " + shown(dir, name), errno);
        }
        return false;
    }
    return locked.st_dev == current.st_dev && locked.st_ino == current.st_ino;
}

// flock that goes on after a signal; false with errno set when it fails.
bool take(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

int operation_of(FileLock::Mode mode) {
    return mode == FileLock::Mode::shared ? LOCK_SH : LOCK_EX;
}

// Exclusive flock over NFS needs the file open for writing; a lock file that an old umask left
// read-only still serves a local flock. O_NONBLOCK: something other than a file at the path (a
// FIFO) must not hold the opener up. A lock file that is not the caller's alone (another user's,
// or one others may open, and so hold) is set aside and never locked: whoever holds it could keep
// every command waiting for ever. Without `create` it is then missing (ENOENT).
foundation::FileDescriptor open_lock_file(const TrustedDir& dir, const std::string& name,
                                          int create) {
    for (;;) {
        foundation::FileDescriptor fd =
            open_cloexec_at(dir.handle(), name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | create, 0600);
        if (!fd.valid() && errno == EACCES) {
            fd = open_cloexec_at(dir.handle(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | create,
                                 0600);
        }
        struct stat info {};
        if (!fd.valid()) {
            return fd;
        }
        if (::fstat(fd.get(), &info) != 0) {
            throw_system_error("cannot examine lock " + shown(dir, name), errno);
        }
        std::optional<std::string> why =
            file_distrust_reason(file_info_of(info), OthersMay::nothing);
        if (!why) {
            return fd;
        }
        set_aside_untrusted(dir, name, file_info_of(info), *why);
    }
}

enum class Attempt { got, busy, missing };

// One go at the lock without waiting; on got, `fd` holds it.
Attempt try_take(const TrustedDir& dir, const std::string& name, int operation,
                 foundation::FileDescriptor& fd) {
    for (;;) {
        fd = open_lock_file(dir, name, 0);
        if (!fd.valid()) {
            if (errno == ENOENT) {
                return Attempt::missing;
            }
            throw_system_error("cannot open lock " + shown(dir, name), errno);
        }
        bool got = take(fd.get(), operation | LOCK_NB);
        if (!got && errno != EWOULDBLOCK) {
            throw_system_error("cannot lock " + shown(dir, name), errno);
        }
        // Held or not, an answer about a file that left the path is about nobody's lock.
        if (still_at_path(dir, name, fd.get())) {
            if (!got) {
                fd.close();
            }
            return got ? Attempt::got : Attempt::busy;
        }
    }
}

}  // namespace

FileLock::FileLock(const TrustedDir& dir, const std::string& name, Mode mode) {
    for (;;) {
        file_ = open_lock_file(dir, name, O_CREAT);
        if (!file_.valid()) {
            throw_system_error("cannot open lock " + shown(dir, name), errno);
        }
        if (!take(file_.get(), operation_of(mode))) {
            throw_system_error("cannot lock " + shown(dir, name), errno);
        }
        if (still_at_path(dir, name, file_.get())) {
            return;
        }
    }
}

std::optional<FileLock> FileLock::try_create(const TrustedDir& dir, const std::string& name,
                                             Mode mode) {
    for (;;) {
        create_file_if_missing_at(dir, name, dir.path() / name);
        foundation::FileDescriptor fd;
        switch (try_take(dir, name, operation_of(mode), fd)) {
            case Attempt::got:
                return FileLock(std::move(fd));
            case Attempt::busy:
                return std::nullopt;
            case Attempt::missing:
                break;  // removed by its holder in between: make it again
        }
    }
}

std::optional<FileLock> FileLock::try_existing(const TrustedDir& dir, const std::string& name,
                                               Mode mode) {
    foundation::FileDescriptor fd;
    if (try_take(dir, name, operation_of(mode), fd) != Attempt::got) {
        return std::nullopt;
    }
    return FileLock(std::move(fd));
}

void FileLock::remove_file(const TrustedDir& dir, const std::string& name) {
    // Only the file this lock is on: whatever else lies at the path now belongs to others.
    if (still_at_path(dir, name, file_.get()) && ::unlinkat(dir.handle(), name.c_str(), 0) != 0 &&
        errno != ENOENT) {
        throw_system_error("cannot remove lock " + shown(dir, name), errno);
    }
}

bool lock_held(const TrustedDir& dir, const std::string& name) {
    // Got at once exclusively: nobody holds it. It is let go at once, so a waiter is barely held
    // up.
    foundation::FileDescriptor fd;
    return try_take(dir, name, LOCK_EX, fd) == Attempt::busy;
}

}  // namespace skrim
