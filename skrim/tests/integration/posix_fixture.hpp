#pragma once

// What only POSIX tests ask of the fixture: other users, file-creation masks, shells and modes.

#include <sys/stat.h>
#include <unistd.h>

#include "skrim_fixture.hpp"

namespace skrim_test {

// A user id no account on the machine has; tests that act as another user need root.
inline constexpr unsigned other_user = 4242;

// The command run as user and group `uid`, without supplementary groups.
inline process::Command as_user(const process::Command& command, unsigned uid) {
    std::string id = std::to_string(uid);
    return run_through(command, "/usr/bin/setpriv",
                       {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
}

// The command run by a shell `script`, in which "$0" "$@" is the original command line.
inline process::Command in_shell(const process::Command& command, const std::string& script) {
    return run_through(command, "/bin/sh", {"-c", script});
}

// The command run under the file-creation mask `mask` (octal text).
inline process::Command with_umask(const process::Command& command, const std::string& mask) {
    return in_shell(command, "umask " + mask + R"( && exec "$0" "$@")");
}

// Hands `path` and everything below it to `uid` (symbolic links themselves, not their targets).
inline void chown_tree(const std::filesystem::path& path, unsigned uid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), uid, uid), 0) << entry.path();
        }
    }
}

inline unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFFFFFu;
}

}  // namespace skrim_test
