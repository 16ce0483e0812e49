/*
 * Carries out the file operations with POSIX calls, mostly by name relative to an open directory,
 * so that renaming that directory meanwhile does not lead them elsewhere. Opens by name go through
 * open_cloexec_at, and each stat result becomes a FileInfo in file_info_of, which also passes it
 * to a hook that tests can set. Many failures come back as a Result holding errno; listing a
 * directory, creating a missing file and removing a tree throw instead. Tree removal recurses
 * between remove_entry and empty_directory, with remove_tree_at repeating the pass while new
 * entries appear.
 */
#include "skrim/os/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/read_all.hpp"
#include "os/posix/posix_calls.hpp"
#include "os/posix/testing_seams.hpp"
#include "os/temporary_file_backend.hpp"
#include "skrim/errors.hpp"

namespace skrim {

// A 32-bit off_t cannot examine a file past 2 GiB (the build asks for 64 bits, _FILE_OFFSET_BITS).
static_assert(sizeof(off_t) >= 8, "off_t must hold sizes past 2 GiB");

// O_CLOEXEC is set by the open itself, leaving no moment in which another thread's fork and exec
// could inherit the descriptor. `mode` counts only when `flags` has O_CREAT, and the umask still
// narrows it.
Result<foundation::OwnedHandle> open_cloexec_at(int dir_fd, const std::string& name, int flags,
                                                mode_t mode) {
    int fd;
    do {
        fd = ::openat(dir_fd, name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return ErrorCode::last();
    }
    return foundation::OwnedHandle(fd);
}

namespace {

// Null unless set_shown_info was called, and then file_info_of skips it.
testing_seam::ShownInfo shown_info = nullptr;

long long modified_ns(const struct stat& info) {
#ifdef __APPLE__
    const struct timespec& at = info.st_mtimespec;  // macOS's name for the POSIX st_mtim
#else
    const struct timespec& at = info.st_mtim;
#endif
    // Widened before multiplying, since a 32-bit time_t would overflow. 2 s and 5 ns give
    // 2000000005.
    return static_cast<long long>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::directory;
    }
    if (S_ISLNK(mode)) {
        return FileKind::symbolic_link;
    }
    return FileKind::other;
}

}  // namespace

// A link count of 0 means an open file whose last name is gone, which FileLock::still_at_path
// relies on. Device and inode together form the id, as inode numbers repeat across file systems.
// The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits along with the rwx ones.
FileInfo file_info_of(const struct stat& info) {
    FileInfo shown{
        .kind = kind_of(info.st_mode),
        .id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
        .size = static_cast<std::uint64_t>(info.st_size),
        .modified_ns = modified_ns(info),
        .unlinked = info.st_nlink == 0,
        .owned_by_caller = info.st_uid == ::geteuid(),
        .permissions = static_cast<std::uint32_t>(info.st_mode & 07777),
        .owner = static_cast<std::uint64_t>(info.st_uid)};
    if (shown_info != nullptr) {
        shown_info(shown);
    }
    return shown;
}

namespace testing_seam {

void set_shown_info(ShownInfo call) {
    shown_info = call;
}

}  // namespace testing_seam

std::optional<std::string> name_refusal(std::string_view) {
    return std::nullopt;  // any name of the id characters is a plain file name here
}

Result<FileInfo> examine(NativeHandle file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) {
        return ErrorCode::last();
    }
    return file_info_of(info);
}

// A symbolic link at the end of the path is described itself, not its target; links earlier in the
// path are followed.
Result<FileInfo> examine_path(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return ErrorCode::last();
    }
    return file_info_of(info);
}

Result<FileInfo> examine_at(const TrustedDir& dir, const std::string& name) {
    struct stat info {};
    if (::fstatat(dir.handle(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return ErrorCode::last();
    }
    return file_info_of(info);
}

Result<foundation::OwnedHandle> open_file_at(const TrustedDir& dir, const std::string& name,
                                             OpenFor how) {
    if (how == OpenFor::appending) {
        return open_cloexec_at(dir.handle(), name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW,
                               0600);
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO. The kind of
    // file is not checked here.
    return open_cloexec_at(dir.handle(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
}

namespace {

// `own`: only a file of the caller's is read.
std::optional<std::string> read_small(int dir_fd, const std::string& name, int flags,
                                      std::size_t max_size, bool own) {
    // Opened first and examined through the descriptor, so the file checked is the very one read,
    // even if the name is replaced in between.
    const Result<foundation::OwnedHandle> fd =
        open_cloexec_at(dir_fd, name, O_RDONLY | O_NONBLOCK | flags);
    if (!fd) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (own && info.st_uid != ::geteuid()) ||
        static_cast<std::uint64_t>(info.st_size) > max_size) {  // not cut to a 32-bit size_t
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    // The limit is passed on because the size seen above was only that of the moment: the file may
    // have grown since.
    if (!foundation::read_all(fd->get(), content, max_size)) {
        return std::nullopt;
    }
    return content;
}

std::vector<std::string> entries_of(int dir_fd) {
    std::vector<std::string> names;
    // fdopendir takes the descriptor over, so give it its own copy.
    int copy = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        throw_system_error("cannot list a directory", ErrorCode::last());
    }
    // The copy shares its read position with dir_fd, so an earlier listing may have left it at the
    // end; hence the rewind before reading.
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        // Kept before close, which may overwrite errno.
        const ErrorCode error = ErrorCode::last();
        ::close(copy);
        throw_system_error("cannot list a directory", error);
    }
    ::rewinddir(dir);
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            const ErrorCode error = ErrorCode::last();
            ::closedir(dir);
            if (error.number() != 0) {
                throw_system_error("cannot list a directory", error);
            }
            break;
        }
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    // InboxWatch::look compares two listings with std::set_difference, which needs both sorted.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Follows a symbolic link and accepts any owner, unlike read_small_file_at. For both, nullopt
// covers a missing, unreadable, oversized or non-regular file alike.
std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t max_size) {
    return read_small(AT_FDCWD, path.string(), 0, max_size, false);
}

std::vector<std::string> directory_entries(const TrustedDir& dir) {
    return entries_of(dir.handle());
}

std::optional<std::string> read_small_file_at(const TrustedDir& dir, const std::string& name,
                                              std::size_t max_size) {
    return read_small(dir.handle(), name, O_NOFOLLOW, max_size, true);
}

// Without O_EXCL an existing file is accepted with its content untouched. A symbolic link at the
// name makes the open fail, and so throws.
void create_file_if_missing_at(const TrustedDir& dir, const std::string& name,
                               const std::filesystem::path& shown) {
    if (const Result<foundation::OwnedHandle> fd =
            open_cloexec_at(dir.handle(), name, O_RDONLY | O_CREAT | O_NOFOLLOW, 0600);
        !fd) {
        throw_system_error("cannot create " + shown.string(), fd.error());
    }
}

// A link counts as an entry even when its target is missing. Any failure of the call, not just a
// missing name, gives false.
bool entry_exists_at(const TrustedDir& dir, const std::string& name) {
    struct stat info {};
    return ::fstatat(dir.handle(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<void> remove_file_at(const TrustedDir& dir, const std::string& name) {
    return foundation::ok_or_last_error(::unlinkat(dir.handle(), name.c_str(), 0) == 0);
}

Result<void> remove_empty_dir_at(const TrustedDir& dir, const std::string& name) {
    return foundation::ok_or_last_error(::unlinkat(dir.handle(), name.c_str(), AT_REMOVEDIR) == 0);
}

// An existing file at `to` is replaced in one step, so others see either the old or the new one.
// Both directories must be on the same file system.
Result<void> rename_at(const TrustedDir& from_dir, const std::string& from,
                       const TrustedDir& to_dir, const std::string& to) {
    return foundation::ok_or_last_error(
        ::renameat(from_dir.handle(), from.c_str(), to_dir.handle(), to.c_str()) == 0);
}

// Leaves the file's own position alone. May return fewer bytes than asked for, and 0 at the end of
// the file.
Result<std::size_t> read_at(NativeHandle file, char* buffer, std::size_t size,
                            std::int64_t offset) {
    ssize_t got;
    do {
        got = ::pread(file, buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return ErrorCode::last();
    }
    return static_cast<std::size_t>(got);
}

// On failure some of the bytes may already be in the file.
Result<void> write_at(NativeHandle file, std::string_view bytes, std::int64_t offset) {
    const ssize_t put = ::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
        return ErrorCode::last();
    }
    if (static_cast<std::size_t>(put) != bytes.size()) {
        return ErrorCode(EIO);  // a short write: the disk is full, or the file at its limit
    }
    return {};
}

Result<void> truncate_file(NativeHandle file, std::int64_t size) {
    return foundation::ok_or_last_error(::ftruncate(file, static_cast<off_t>(size)) == 0);
}

// Notes where output starts, before it is written, so that take_back can undo it. For a pipe, a
// terminal or a failed call the mark is returned as constructed.
OutputMark mark_output(NativeHandle out) {
    struct stat info {};
    OutputMark mark;
    const int flags = ::fcntl(out, F_GETFL);
    if (flags < 0 || ::fstat(out, &info) != 0 || !S_ISREG(info.st_mode)) {
        return mark;
    }
    mark.append = (flags & O_APPEND) != 0;
    mark.start = info.st_size;
    // In append mode the system puts every write at the end, wherever the position is; otherwise
    // the position must already be there.
    mark.at_end = mark.append || ::lseek(out, 0, SEEK_CUR) == info.st_size;
    return mark;
}

// Cuts off the `sent` bytes written since `mark`, but only if nothing else changed the file's
// size. With a start of 100 and 20 sent, the size must be 120, and so must the position unless
// appending; a size of 125 means someone else wrote too, and the file is left alone.
bool take_back(NativeHandle out, const OutputMark& mark, std::size_t sent) {
    const auto start = static_cast<off_t>(mark.start);
    const off_t end = start + static_cast<off_t>(sent);
    struct stat info {};
    if (!mark.at_end || ::fstat(out, &info) != 0 || info.st_size != end ||
        (!mark.append && ::lseek(out, 0, SEEK_CUR) != end)) {
        return false;
    }
    // The position goes back as well: left at 120 in a file cut to 100, the next write would leave
    // a gap of zeros.
    return ::ftruncate(out, start) == 0 && (mark.append || ::lseek(out, start, SEEK_SET) == start);
}

namespace {

// Declared ahead because it and remove_entry call each other.
bool empty_directory(int dir_fd, int depth);

// Removes `name` from the directory open at `dir_fd`, emptying it first if it is a directory
// itself. Returns false when it had to give up; an entry that vanished meanwhile is gone.
bool remove_entry(int dir_fd, const std::string& name, int depth) {
    // Tried before knowing the kind of entry. A symbolic link is removed itself, and its target
    // stays untouched.
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT) {
        return true;
    }
    // How unlink answers for a directory: EISDIR on Linux, EPERM by POSIX. EPERM can have other
    // causes, but then O_DIRECTORY below fails for anything that is not a directory.
    if (errno != EISDIR && errno != EPERM) {
        return false;
    }
    const Result<foundation::OwnedHandle> child =
        open_cloexec_at(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!child) {
        return is_missing(child.error());
    }
    if (!empty_directory(child->get(), depth + 1)) {
        return false;
    }
    // ENOTEMPTY counts as done because an entry was added after the emptying. The parent then
    // cannot be removed either, which makes remove_tree_at start another pass.
    return ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT ||
           errno == ENOTEMPTY;
}

// Empties the directory open at `dir_fd`, depth first. Returns false when it had to give up.
bool empty_directory(int dir_fd, int depth) {
    // Each level keeps a descriptor open and takes stack, so the descent is bounded. The top
    // directory has depth 0, so 32 levels below it are still emptied.
    if (depth > 32) {
        return false;
    }
    std::vector<std::string> names;
    try {
        names = entries_of(dir_fd);
    } catch (const SkrimError&) {
        return false;
    }
    // Stops at the first entry that cannot be removed, leaving those after it in place.
    return std::all_of(names.begin(), names.end(), [dir_fd, depth](const std::string& name) {
        return remove_entry(dir_fd, name, depth);
    });
}

}  // namespace

// A tree that is already gone, or that vanishes meanwhile, counts as removed. A symbolic link or
// plain file at `name` is not removed: the open fails and this throws.
void remove_tree_at(const TrustedDir& parent, const std::string& name,
                    const std::filesystem::path& shown) {
    const int parent_fd = parent.handle();
    // A poll that is handing over may still add a file while the tree goes; a few passes settle.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Result<foundation::OwnedHandle> fd =
            open_cloexec_at(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (!fd) {
            if (is_missing(fd.error())) {
                return;
            }
            throw_system_error("cannot open " + shown.string(), fd.error());
        }
        if (!empty_directory(fd->get(), 0)) {
            throw_system_error("cannot empty " + shown.string(), ErrorCode::last());
        }
        if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
            return;
        }
        // Systems may give either code for a directory that is not empty, and only that is worth
        // another pass.
        if (errno != ENOTEMPTY && errno != EEXIST) {
            throw_system_error("cannot remove " + shown.string(), ErrorCode::last());
        }
    }
    throw SkrimError(exit_failure, "cannot remove " + shown.string() + ": it keeps filling up");
}

// O_EXCL fails if anything has the name already, even a dangling link, so success means that this
// call made the file.
Result<foundation::OwnedHandle> create_new_file_at(const TrustedDir& dir, const std::string& name) {
    return open_cloexec_at(dir.handle(), name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

// The result is dropped on purpose: being noexcept, this has no way to report a failure.
void remove_temporary_file(NativeHandle dir, const std::string& name) noexcept {
    ::unlinkat(dir, name.c_str(), 0);
}

}  // namespace skrim
