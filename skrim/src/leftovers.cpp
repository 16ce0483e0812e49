#include "skrim/leftovers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "skrim/errors.hpp"
#include "skrim/file_lock.hpp"
#include "skrim/ids.hpp"
#include "skrim/posix_file.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

bool is_temporary_name(std::string_view name) {
    return name.starts_with(".incoming-") || (name.starts_with(".") && name.ends_with(".tmp"));
}

// Removes the file `name` in `dir` when it is no directory and old enough.
void remove_if_old(const TrustedDir& dir, const std::string& name, std::time_t now) {
    struct stat info {};
    if (::fstatat(dir.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw_system_error("cannot examine " + (dir.path() / name).string(), errno);
    }
    if (S_ISDIR(info.st_mode) || now - info.st_mtime < leftover_age.count()) {
        return;
    }
    if (::unlinkat(dir.fd(), name.c_str(), 0) != 0 && errno != ENOENT) {
        throw_system_error("cannot remove " + (dir.path() / name).string(), errno);
    }
}

// The perch id a lock file belongs to, or empty when the file is none of ours.
std::string lock_owner(const std::string& name) {
    std::array<std::string, 3> suffixes = {perch_lock_name(""), handover_lock_name(""),
                                           poll_lock_name("")};
    for (const std::string& suffix : suffixes) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            std::string id = name.substr(0, name.size() - suffix.size());
            return is_valid_id(id) ? id : std::string();
        }
    }
    return {};
}

}  // namespace

void remove_leftovers(const Perch& perch, std::time_t now) {
    for (const std::string& name : directory_entries(perch.dir.fd())) {
        if (is_temporary_name(name)) {
            remove_if_old(perch.dir, name, now);
        }
    }
    if (perch.inbox) {
        for (const std::string& name : directory_entries(perch.inbox->fd())) {
            if (!is_message_name(name)) {
                remove_if_old(*perch.inbox, name, now);
            }
        }
    }
}

void remove_unused_locks(Skrimery& skrimery) {
    const TrustedDir* locks = skrimery.existing_locks();
    if (locks == nullptr) {
        return;
    }
    for (const std::string& name : directory_entries(locks->fd())) {
        std::string id = lock_owner(name);
        if (id.empty() || entry_exists_at(skrimery.dir().fd(), id)) {
            continue;
        }
        auto lock = FileLock::try_existing(*locks, name, FileLock::Mode::exclusive);
        // Asked again under the lock: a setup may have made the perch meanwhile.
        if (lock && !entry_exists_at(skrimery.dir().fd(), id)) {
            lock->remove_file(*locks, name);
        }
    }
}

}  // namespace skrim
