#include "skrim/leftovers.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "skrim/errors.hpp"
#include "skrim/ids.hpp"
#include "skrim/os/file_lock.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

// Whole seconds, as a time_t counts them (rounded down, before the epoch too).
std::int64_t whole_seconds(std::int64_t ns) {
    constexpr std::int64_t ns_per_second = 1'000'000'000;
    std::int64_t seconds = ns / ns_per_second;
    if (ns % ns_per_second < 0) {
        --seconds;
    }
    return seconds;
}

bool is_temporary_name(std::string_view name) {
    return name.starts_with(".incoming-") || (name.starts_with(".") && name.ends_with(".tmp"));
}

// Removes the file `name` in `dir` when it is no directory and old enough.
void remove_if_old(const TrustedDir& dir, const std::string& name, std::int64_t now) {
    const Result<FileInfo> info = examine_at(dir, name);
    if (!info) {
        if (is_missing(info.error())) {
            return;
        }
        throw_system_error("cannot examine " + dir.entry_path(name).string(), info.error());
    }
    if (info->kind == FileKind::directory ||
        now - whole_seconds(info->modified_ns) < leftover_age.count()) {
        return;
    }
    if (const Result<void> removed = remove_file_at(dir, name);
        !removed && !is_missing(removed.error())) {
        throw_system_error("cannot remove " + dir.entry_path(name).string(), removed.error());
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

void remove_leftovers(const Perch& perch, std::int64_t now_ns) {
    const std::int64_t now = whole_seconds(now_ns);
    for (const std::string& name : directory_entries(perch.dir)) {
        if (is_temporary_name(name)) {
            remove_if_old(perch.dir, name, now);
        }
    }
    if (perch.inbox) {
        for (const std::string& name : directory_entries(*perch.inbox)) {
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
    for (const std::string& name : directory_entries(*locks)) {
        std::string id = lock_owner(name);
        if (id.empty() || entry_exists_at(skrimery.dir(), id)) {
            continue;
        }
        auto lock = FileLock::try_existing(*locks, name, FileLock::Mode::exclusive);
        // Asked again under the lock: a setup may have made the perch meanwhile.
        if (lock && !entry_exists_at(skrimery.dir(), id)) {
            lock->remove_file(*locks, name);
        }
    }
}

}  // namespace skrim
