/*
 * Creates directories and reads and writes whole files with POSIX calls, turning failures into a
 * thrown SystemError. An OwnedHandle holds each descriptor from the moment it is opened, so a
 * throw on the way still closes it. The byte loops are those of read_all and write_all, whose
 * Result becomes an exception through value().
 */
#include "foundation/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/owned_handle.hpp"
#include "foundation/read_all.hpp"
#include "foundation/system_error.hpp"
#include "foundation/write_all.hpp"

namespace foundation {
namespace {

// stat follows symbolic links, so a link to a directory counts as one; a stat that fails counts as
// no directory.
bool names_a_directory(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void create_directories(const std::filesystem::path& path, Access access) {
    const mode_t mode = access == Access::owner_only ? 0700 : 0777;
    // Grows by one component a turn: a/b/c tries a, a/b, then a/b/c, so each parent is there
    // before its child.
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : path) {
        prefix /= part;
        // A trailing slash gives an empty last component, which names no further directory.
        if (part.empty()) {
            continue;
        }
        if (::mkdir(prefix.c_str(), mode) != 0) {
            // Saved first, because the stat in names_a_directory may overwrite errno.
            const int error = errno;
            // An existing directory may refuse a mkdir with EACCES or EROFS rather than EEXIST.
            if (names_a_directory(prefix)) {
                continue;
            }
            throw SystemError(error);
        }
        // The umask only takes bits away, the owner's too if it says so: the mode is set after.
        if (access == Access::owner_only && ::chmod(prefix.c_str(), mode) != 0) {
            throw SystemError::last();
        }
    }
}

void write_file(const std::filesystem::path& path, std::string_view bytes, Access access) {
    const mode_t mode = access == Access::owner_only ? 0600 : 0644;
    OwnedHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd.valid()) {
        throw SystemError::last();
    }
    // The mode given to open counts only for a file it creates; this also narrows one that
    // existed, before any byte is written.
    if (access == Access::owner_only && ::fchmod(fd.get(), mode) != 0) {
        throw SystemError::last();
    }
    write_all(fd.get(), bytes).value();
    // Closed by hand because the destructor drops close's error, and some file systems report a
    // failed write only here. release() empties the owner first, so the descriptor is not closed
    // twice.
    if (::close(fd.release()) != 0 && errno != EINTR) {
        throw SystemError::last();
    }
}

OwnedHandle create_file(const std::filesystem::path& path) {
    OwnedHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        throw SystemError::last();
    }
    return fd;
}

std::string read_file(const std::filesystem::path& path) {
    OwnedHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        throw SystemError::last();
    }
    std::string bytes;
    read_all(fd.get(), bytes).value();
    return bytes;
}

}  // namespace foundation
