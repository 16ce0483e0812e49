/*
 * Opens a directory by name under its parent's descriptor, judges what was opened, and hands it
 * out as a TrustedDir only when it is a directory of the caller's. The open comes first and the
 * checks then use the descriptor, so a name swapped afterwards changes nothing. Modes that are too
 * open or too tight are mended on the way, while a wrong kind or owner is refused. An entry found
 * untrusted can also be renamed out of the way, under a lock on its directory.
 */
#include "skrim/os/trusted_dir.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// A directory of ours that we may not even search (mode 0000 after umask 0777): make it private
// again through the seam, which changes exactly the directory examined.
bool repair_unsearchable(int parent_fd, const std::string& name) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a link show up as a link, which distrust_reason then refuses, so
    // its target's mode is never touched.
    if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        distrust_reason(file_info_of(info))) {
        return false;
    }
    // No mode to set means the owner's bits were not what denied access; the caller then reports
    // the original kind of error.
    std::optional<mode_t> mode = private_mode(file_info_of(info));
    return mode && change_dir_mode_at(parent_fd, name, info, *mode) == 0;
}

}  // namespace

std::string owner_refusal(const FileInfo& info) {
    return "it is owned by user " + std::to_string(info.owner) + ", not by you (user " +
           std::to_string(::geteuid()) + ")";
}

std::string others_refusal(const FileInfo& info) {
    return "others may use it (mode " + mode_text(info.permissions) + ")";
}

bool open_parent_dir(const std::filesystem::path& parent, foundation::FileDescriptor& handle) {
    // No O_NOFOLLOW here: a link as the parent is followed.
    handle = foundation::FileDescriptor(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle.valid();
}

void set_aside_untrusted(const TrustedDir& dir, const std::string& name, const FileInfo& seen,
                         const std::string& why) {
    const std::string shown = (dir.path() / name).string();
    int locked;
    // The lock makes the check and the rename below one step among processes that take it too; a
    // signal only restarts the wait.
    while ((locked = ::flock(dir.handle(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        throw_system_error("cannot set aside " + shown, errno);
    }
    struct stat current {};
    int error = 0;
    // Another process may have set the entry aside, and even made a new one, while this one
    // waited. A different id, or no entry, means there is nothing left to do, and that is not an
    // error.
    if (::fstatat(dir.handle(), name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
        file_info_of(current).id == seen.id) {
        const std::string aside = set_aside_prefix + name;
        if (::renameat(dir.handle(), name.c_str(), dir.handle(), aside.c_str()) == 0) {
            report("skrim: set aside " + shown + ": " + why);
        } else {
            // Kept now because unlocking may overwrite errno.
            error = errno;
        }
    }
    ::flock(dir.handle(), LOCK_UN);
    if (error != 0) {
        throw_system_error("cannot set aside " + shown, error);
    }
}

std::optional<TrustedDir> TrustedDir::open_at(NativeHandle parent_fd, const std::string& name,
                                              std::filesystem::path path, bool create) {
    int fd = open_dir_at(parent_fd, name);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST means someone else made it first; the second open takes theirs, and the checks
        // below judge it like any other.
        if (::mkdirat(parent_fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
            throw_system_error("cannot create directory " + path.string(), errno);
        }
        fd = open_dir_at(parent_fd, name);
    }
    if (fd < 0 && errno == EACCES && repair_unsearchable(parent_fd, name)) {
        fd = open_dir_at(parent_fd, name);
    }
    if (fd < 0) {
        // Saved before fstatat, which may overwrite it.
        int error = errno;
        if (error == ENOENT) {
            return std::nullopt;
        }
        struct stat info {};
        // A link or a non-directory fails the open itself, so the entry is looked at once more to
        // give the reason in words. If it has changed meanwhile and gives no reason, the open's
        // error is thrown.
        if ((is_link_refusal(error) || error == ENOTDIR) &&
            ::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (auto why = distrust_reason(file_info_of(info))) {
                refuse_to_use(path, *why);
            }
        }
        throw_system_error("cannot open " + path.string(), error);
    }
    // Owned from here on, so every throw below closes it.
    foundation::FileDescriptor opened(fd);
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) {
        throw_system_error("cannot examine " + path.string(), errno);
    }
    if (auto why = distrust_reason(file_info_of(info))) {
        refuse_to_use(path, *why);
    }
    // fchmod acts on the directory just judged, whatever its name leads to by now.
    if (std::optional<mode_t> mode = private_mode(file_info_of(info));
        mode && ::fchmod(opened.get(), *mode) != 0) {
        throw_system_error(
            "cannot make " + path.string() + " private (mode " + mode_text(info.st_mode) + ")",
            errno);
    }
    return TrustedDir(std::move(opened), std::move(path));
}

}  // namespace skrim
