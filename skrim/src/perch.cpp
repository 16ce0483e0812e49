#include "perch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "data_dir.hpp"
#include "errors.hpp"
#include "file_lock.hpp"
#include "ids.hpp"
#include "posix_file.hpp"
#include "spool.hpp"

namespace skrim {

namespace {

constexpr std::size_t kMaxRecordSize = std::size_t{64} * 1024;

}  // namespace

PerchPaths::PerchPaths(const DataDir& data, const std::string& perch_id)
    : id(perch_id),
      dir(data.perch(perch_id)),
      inbox(dir / "inbox"),
      ready(dir / "ready"),
      record(dir / "info.json") {}

bool is_registered(const PerchPaths& perch) {
    return entry_exists(perch.ready) && is_real_directory(perch.inbox);
}

std::vector<std::string> perch_ids(const DataDir& data) {
    std::vector<std::string> ids = directory_entries(data.skrimery());
    std::erase_if(ids, [&](const std::string& id) {
        return !is_valid_id(id) || !is_real_directory(data.perch(id));
    });
    return ids;
}

std::optional<std::string> read_record_bytes(const PerchPaths& perch) {
    return read_small_file(perch.record, kMaxRecordSize);
}

std::optional<PerchRecord> read_record(const PerchPaths& perch) {
    auto bytes = read_record_bytes(perch);
    if (!bytes) {
        return std::nullopt;
    }
    return parse_record(*bytes);
}

bool is_online(const PerchPaths& perch) {
    if (!is_registered(perch)) {
        return false;
    }
    auto record = read_record(perch);
    return record && owner_alive(*record);
}

std::size_t pending_count(const PerchPaths& perch) {
    UniqueFd inbox = open_cloexec(perch.inbox, O_RDONLY | O_DIRECTORY);
    return inbox.valid() ? message_names(inbox.get()).size() : 0;
}

PerchRecord new_registration(const std::string& id) {
    PerchRecord record;
    record.skrim_id = id;
    record.pid = ::getppid();
    record.mode = "listen";
    record.started = utc_timestamp(std::time(nullptr));
    record.session_id = environment_value("SKRIM_SESSION_ID").value_or("");
    record.state = std::string(kStateListener);
    return record;
}

bool ensure_lock_dir(const DataDir& data) {
    if (!is_real_directory(data.skrimery())) {
        return false;
    }
    make_private_dir(data.lock_dir());
    return true;
}

void register_perch(const DataDir& data, const PerchRecord& record) {
    make_private_dirs(data.skrimery());
    make_private_dir(data.lock_dir());
    FileLock lock(data.perch_lock(record.skrim_id), FileLock::Mode::kExclusive);
    PerchPaths perch(data, record.skrim_id);
    make_private_dir(perch.dir);
    make_private_dir(perch.inbox);
    replace_file(perch.record, serialize_record(record));
    create_file_if_missing(perch.ready);
}

bool remove_perch(const DataDir& data, const std::string& id,
                  const std::function<bool(const PerchPaths&)>& only_if) {
    PerchPaths perch(data, id);
    if (!entry_exists(perch.dir) || !ensure_lock_dir(data)) {
        return false;
    }
    FileLock lock(data.perch_lock(id), FileLock::Mode::kExclusive);
    if (!entry_exists(perch.dir) || (only_if && !only_if(perch))) {
        return false;
    }
    if (::unlink(perch.ready.c_str()) != 0 && errno != ENOENT) {
        throw_system_error("cannot remove " + perch.ready.string(), errno);
    }
    remove_tree(perch.dir);
    return true;
}

bool set_perch_state(const DataDir& data, const std::string& id, std::string_view state) {
    PerchPaths perch(data, id);
    if (!is_registered(perch) || !ensure_lock_dir(data)) {
        return false;
    }
    FileLock lock(data.perch_lock(id), FileLock::Mode::kExclusive);
    if (!is_registered(perch)) {
        return false;
    }
    auto bytes = read_record_bytes(perch);
    auto updated = bytes ? with_state(*bytes, state) : std::nullopt;
    if (!updated) {
        throw SkrimError(kExitFailure, "the record of perch " + id +
                                           " is missing or broken; run `skrim setup " + id +
                                           "` to renew it");
    }
    replace_file(perch.record, *updated);
    return true;
}

}  // namespace skrim
