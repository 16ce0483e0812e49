#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_dir.hpp"
#include "perch_record.hpp"

namespace skrim {

// The files of one perch: <data>/skrimery/<id>/{info.json, ready, inbox/}.
struct PerchPaths {
    PerchPaths(const DataDir& data, const std::string& perch_id);

    std::string id;
    std::filesystem::path dir;
    std::filesystem::path inbox;
    std::filesystem::path ready;
    std::filesystem::path record;
};

// Registered: `ready` (written last by setup) and the inbox exist.
bool is_registered(const PerchPaths& perch);

// Ids of all perch directories (entries that are valid ids), sorted; empty without a data dir.
std::vector<std::string> perch_ids(const DataDir& data);

// The stored info.json; nothing when it is missing or unreadable.
std::optional<std::string> read_record_bytes(const PerchPaths& perch);
// The parsed record; nothing when missing, unreadable or not a JSON object (the perch is offline).
std::optional<PerchRecord> read_record(const PerchPaths& perch);

// Registered, with a readable record whose owner process is alive.
bool is_online(const PerchPaths& perch);

// Messages waiting in the inbox.
std::size_t pending_count(const PerchPaths& perch);

// A fresh record for `id`: owned by the calling process (our parent), mode "listen", started now,
// session id from SKRIM_SESSION_ID, state "listener".
PerchRecord new_registration(const std::string& id);

// Registers or refreshes a perch, keeping its waiting messages; `ready` is written last.
// Serialised with stop and delivery through the perch lock. Throws SkrimError.
void register_perch(const DataDir& data, const PerchRecord& record);

// Removes the perch and its spool; `ready` goes first so nobody takes it as registered meanwhile.
// With `only_if`, the perch goes only when the predicate, asked under the perch lock, agrees.
// True when something was removed; a perch that does not exist is fine. Throws SkrimError.
bool remove_perch(const DataDir& data, const std::string& id,
                  const std::function<bool(const PerchPaths&)>& only_if = {});

// Rewrites the `state` of a registered perch's record under the perch lock, keeping its other
// members. False when the perch is not registered; throws SkrimError when the record is broken.
bool set_perch_state(const DataDir& data, const std::string& id, std::string_view state);

// Creates the lock directory when the data directory exists; false when there is none.
bool ensure_lock_dir(const DataDir& data);

}  // namespace skrim
