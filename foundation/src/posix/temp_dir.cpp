/*
 * Makes the temporary directory and deletes it; an empty path_ means that nothing is owned, as
 * after a move or keep().
 */
#include "foundation/temp_dir.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "foundation/system_error.hpp"

namespace foundation {
namespace {

std::filesystem::path temporary_root() {
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
}

}  // namespace

TempDir TempDir::create() {
    std::string name = (temporary_root() / ".tmpXXXXXX").string();
    // mkdtemp replaces the X's in place, so name then holds the real path.
    if (::mkdtemp(name.data()) == nullptr) {
        throw SystemError::last();
    }
    // Owned before the chmod, so a failure there still removes the directory.
    TempDir dir(std::move(name));
    // mkdtemp asks for 0700, but a umask such as 0277 takes the owner's own bits away.
    if (::chmod(dir.path_.c_str(), 0700) != 0) {
        throw SystemError::last();
    }
    return dir;
}

void TempDir::remove() noexcept {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
}

}  // namespace foundation
