/*
 * Works on files through an open directory descriptor, so names resolve against that directory
 * even if its path changes; the `shown` paths serve error texts alone. Replacing a file writes a
 * uniquely named temporary and renames it into place, with TemporaryFile removing it on failure.
 * Removing a tree alternates between emptying a directory and removing its entries, repeated while
 * new ones appear. A process-wide counter supplies the unique names.
 */
#include "skrim/posix_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "foundation/read_all.hpp"
#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"

namespace skrim {

// Callers read errno when the result is not valid, so nothing may disturb it in between.
foundation::FileDescriptor open_cloexec_at(int dir_fd, const std::string& name, int flags,
                                           mode_t mode) {
    int fd;
    do {
        fd = ::openat(dir_fd, name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return foundation::FileDescriptor(fd);
}

namespace {

// `own`: only a file of the caller's is read.
std::optional<std::string> read_small(int dir_fd, const std::string& name, int flags,
                                      std::size_t max_size, bool own) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the type check
    // below then turns it down.
    foundation::FileDescriptor fd = open_cloexec_at(dir_fd, name, O_RDONLY | O_NONBLOCK | flags);
    if (!fd.valid()) {
        return std::nullopt;
    }
    struct stat info {};
    // Asked of the open descriptor, not the name, so the file examined is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (own && info.st_uid != ::geteuid()) || static_cast<std::size_t>(info.st_size) > max_size) {
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    // The limit is passed again because the file may have grown since fstat.
    if (!foundation::read_all(fd.get(), content, max_size)) {
        return std::nullopt;
    }
    return content;
}

}  // namespace

// Follows symbolic links and accepts any owner, unlike read_small_file_at.
std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t max_size) {
    return read_small(AT_FDCWD, path.string(), 0, max_size, false);
}

// The copied descriptor shares its read position with `dir_fd`; without the rewind, a second
// listing through the same descriptor would start where the first ended.
std::vector<std::string> directory_entries(int dir_fd) {
    std::vector<std::string> names;
    // fdopendir takes the descriptor over, so give it its own copy.
    int copy = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        throw_system_error("cannot list a directory", errno);
    }
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        int error = errno;
        ::close(copy);
        throw_system_error("cannot list a directory", error);
    }
    ::rewinddir(dir);
    for (;;) {
        // readdir returns null both at the end and on an error; errno, cleared before each call,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            int error = errno;
            ::closedir(dir);
            if (error != 0) {
                throw_system_error("cannot list a directory", error);
            }
            break;
        }
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> read_small_file_at(int dir_fd, const std::string& name,
                                              std::size_t max_size) {
    return read_small(dir_fd, name, O_NOFOLLOW, max_size, true);
}

namespace {

// When set, runs in replace_file_at after the temporary is written and before the rename.
testing_seam::BeforeReplace before_replace = nullptr;

}  // namespace

namespace testing_seam {

void set_before_replace(BeforeReplace call) {
    before_replace = call;
}

}  // namespace testing_seam

// The temporary sits in the same directory because a rename cannot cross file systems. For
// info.json, pid 812 and count 3 it is .info.json.812-3.tmp.
void replace_file_at(int dir_fd, const std::string& name, std::string_view data,
                     const std::filesystem::path& shown) {
    TemporaryFile temp = create_unique_at(dir_fd, "." + name + ".", ".tmp", shown.parent_path());
    if (!foundation::write_all(temp.fd(), data)) {
        // Saved first, as building the message may change errno.
        const int error = errno;
        throw_system_error("cannot write " + shown.string(), error);
    }
    temp.close();
    if (before_replace != nullptr) {
        before_replace(name);
    }
    if (::renameat(dir_fd, temp.name().c_str(), dir_fd, name.c_str()) != 0) {
        const int error = errno;
        throw_system_error("cannot replace " + shown.string(), error);
    }
    // The temporary name no longer exists, so the destructor must not unlink it.
    temp.keep();
}

// Without O_EXCL an existing file is opened and left unchanged; a symbolic link at the name is an
// error.
void create_file_if_missing_at(int dir_fd, const std::string& name,
                               const std::filesystem::path& shown) {
    foundation::FileDescriptor fd =
        open_cloexec_at(dir_fd, name, O_RDONLY | O_CREAT | O_NOFOLLOW, 0600);
    if (!fd.valid()) {
        throw_system_error("cannot create " + shown.string(), errno);
    }
}

// A dangling symbolic link counts as existing; any failure of fstatat reads as absent.
bool entry_exists_at(int dir_fd, const std::string& name) {
    struct stat info {};
    return ::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

bool empty_directory(int dir_fd, int depth);

// Removes `name` from the directory open at `dir_fd`, emptying it first if it is a directory
// itself. Returns false when it had to give up; an entry that vanished meanwhile is gone.
bool remove_entry(int dir_fd, const std::string& name, int depth) {
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT) {
        return true;
    }
    // Unlinking a directory fails with EISDIR on Linux and EPERM elsewhere. If EPERM meant a
    // protected file, the O_DIRECTORY open below fails and the removal gives up.
    if (errno != EISDIR && errno != EPERM) {
        return false;
    }
    // O_NOFOLLOW keeps the removal inside the tree if the directory is swapped for a link
    // meanwhile.
    foundation::FileDescriptor child =
        open_cloexec_at(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!child.valid()) {
        return errno == ENOENT;
    }
    if (!empty_directory(child.get(), depth + 1)) {
        return false;
    }
    // ENOTEMPTY passes as success: the parent then cannot be removed either, and remove_tree_at
    // makes another pass.
    return ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT ||
           errno == ENOTEMPTY;
}

// Empties the directory open at `dir_fd`, depth first. Returns false when it had to give up.
bool empty_directory(int dir_fd, int depth) {
    // Bounds the recursion and the descriptors held open, at least one per level.
    if (depth > 32) {
        return false;
    }
    std::vector<std::string> names;
    try {
        names = directory_entries(dir_fd);
    } catch (const SkrimError&) {
        return false;
    }
    return std::all_of(names.begin(), names.end(), [dir_fd, depth](const std::string& name) {
        return remove_entry(dir_fd, name, depth);
    });
}

}  // namespace

void remove_tree_at(int parent_fd, const std::string& name, const std::filesystem::path& shown) {
    // A poll that is handing over may still add a file while the tree goes; a few passes settle.
    for (int attempt = 0; attempt < 100; ++attempt) {
        foundation::FileDescriptor fd =
            open_cloexec_at(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (!fd.valid()) {
            if (errno == ENOENT) {
                return;
            }
            throw_system_error("cannot open " + shown.string(), errno);
        }
        if (!empty_directory(fd.get(), 0)) {
            throw_system_error("cannot empty " + shown.string(), errno);
        }
        if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
            return;
        }
        // Systems may report a directory that is not empty with either code.
        if (errno != ENOTEMPTY && errno != EEXIST) {
            throw_system_error("cannot remove " + shown.string(), errno);
        }
    }
    throw SkrimError(exit_failure, "cannot remove " + shown.string() + ": it keeps filling up");
}

// The pid is read on each call, so a forked child that inherits the counter still gets different
// pairs; the atomic step keeps threads apart.
UniqueNumber next_unique_number() {
    static std::atomic<unsigned long long> counter{0};
    return {static_cast<long long>(::getpid()), counter.fetch_add(1)};
}

std::string unique_suffix() {
    UniqueNumber number = next_unique_number();
    return std::to_string(number.pid) + "-" + std::to_string(number.count);
}

// Marks the source as kept, so just one of the two objects unlinks the file.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : dir_fd_(other.dir_fd_),
      name_(std::move(other.name_)),
      fd_(std::move(other.fd_)),
      kept_(std::exchange(other.kept_, true)) {}

// Unlinks through the directory descriptor, which must therefore stay open as long as this object
// lives.
TemporaryFile::~TemporaryFile() {
    if (!kept_) {
        ::unlinkat(dir_fd_, name_.c_str(), 0);
    }
}

// O_EXCL makes creation fail on a taken name, so an existing file is never reused; each retry
// draws a new count.
TemporaryFile create_unique_at(int dir_fd, const std::string& prefix, const std::string& suffix,
                               const std::filesystem::path& shown_dir) {
    for (int attempt = 0;; ++attempt) {
        std::string name = prefix;
        name.append(unique_suffix()).append(suffix);
        foundation::FileDescriptor fd =
            open_cloexec_at(dir_fd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd.valid()) {
            return {dir_fd, std::move(name), std::move(fd)};
        }
        // Left by a killed process of the same pid: the next count is free.
        if (errno != EEXIST || attempt == 1000) {
            throw_system_error("cannot create " + (shown_dir / name).string(), errno);
        }
    }
}

}  // namespace skrim
