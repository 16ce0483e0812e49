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

// Whole seconds, as the wall clock's time_t counts them (rounded down, before the epoch too).
std::time_t modified_seconds(const FileInfo& info) {
    constexpr long long ns_per_second = 1'000'000'000;
    long long seconds = info.modified_ns / ns_per_second;
    if (info.modified_ns % ns_per_second < 0) {
        --seconds;
    }
    return static_cast<std::time_t>(seconds);
}

bool is_temporary_name(std::string_view name) {
    return name.starts_with(".incoming-") || (name.starts_with(".") && name.ends_with(".tmp"));
}

// Removes the file `name` in `dir` when it is no directory and old enough.
void remove_if_old(const TrustedDir& dir, const std::string& name, std::time_t now) {
    const std::optional<FileInfo> info = examine_at(dir, name);
    if (!info) {
        const int error = last_error();
        if (is_missing(error)) {
            return;
        }
        throw_system_error("cannot examine " + dir.entry_path(name).string(), error);
    }
    if (info->kind == FileKind::directory || now - modified_seconds(*info) < leftover_age.count()) {
        return;
    }
    if (const int error = remove_file_at(dir, name); error != 0 && !is_missing(error)) {
        throw_system_error("cannot remove " + dir.entry_path(name).string(), error);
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
