#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skrim/data_dir.hpp"
#include "skrim/os/trusted_dir.hpp"
#include "skrim/perch_record.hpp"

namespace skrim {

// The opened tree of one data directory: <data> and <data>/skrimery, both trusted (see
// TrustedDir). Perches, their files and the lock files are reached through it.
class Skrimery {
  public:
    // Nothing when the data directory or skrimery does not exist and `create` is false.
    // Throws SkrimError when one of them is not the caller's own.
    static std::optional<Skrimery> open(const DataDir& data, bool create);

    const DataDir& data() const { return data_; }
    const TrustedDir& dir() const { return dir_; }
    // <skrimery>/.locks, made on first use. Lock files live apart from the perches, so removing a
    // perch never removes a held lock. Its name starts with a dot, which no perch id may.
    const TrustedDir& locks();
    // The lock directory when it exists already (nothing otherwise): a mere look never makes it.
    const TrustedDir* existing_locks() const;

    // Ids of the perch directories: valid ids naming real directories (symbolic links are left
    // out), sorted. Throws SkrimError when skrimery cannot be listed.
    std::vector<std::string> perch_ids() const;

  private:
    Skrimery(DataDir data, TrustedDir root, TrustedDir dir)
        : data_(std::move(data)), root_(std::move(root)), dir_(std::move(dir)) {}

    DataDir data_;
    TrustedDir root_;
    TrustedDir dir_;
    mutable std::optional<TrustedDir> locks_;
};

// Written last by setup, removed first by stop: the perch is registered while it is there.
inline constexpr char ready_marker[] = "ready";

// One perch, opened through the walk: <skrimery>/<id>/{info.json, ready, inbox/}.
struct Perch {
    std::string id;
    TrustedDir dir;
    std::optional<TrustedDir> inbox;  // nothing while it does not exist

    // Registered: `ready` (written last by setup) and the inbox exist.
    bool registered() const;
};

// Nothing when there is no perch directory `id`. Throws SkrimError when the perch directory or its
// inbox is not the caller's own (a symbolic link included).
std::optional<Perch> open_perch(const Skrimery& skrimery, const std::string& id);

// The perch `id` when it is registered; nothing without a tree, a perch or a registration.
std::optional<Perch> open_registered_perch(const std::optional<Skrimery>& skrimery,
                                           const std::string& id);

// Calls `visit` for each perch that can be opened; a perch that is not the caller's own is reported
// on stderr and left out.
void for_each_perch(const Skrimery& skrimery, const std::function<void(const Perch&)>& visit);

// The stored info.json; nothing when it is missing or unreadable.
std::optional<std::string> read_record_bytes(const Perch& perch);
// The parsed record; nothing when missing, unreadable or not a JSON object (the perch then is
// offline unless a poll of it runs).
std::optional<PerchRecord> read_record(const Perch& perch);

// Whether a poll of the perch runs: every poll holds the perch's poll lock (shared) as long as it
// runs, and a poll that dies lets go of it with its last descriptor, so no pid can be mistaken.
bool poll_running(const Skrimery& skrimery, const std::string& id);

// In use, so online: registered, and either a poll of it runs or its record is readable and names
// an owner process that is alive, or one that cannot be checked from here (another pid
// namespace's). `record_bytes` is the perch's stored record, read by the caller.
bool is_online(const Skrimery& skrimery, const Perch& perch,
               const std::optional<std::string>& record_bytes);
bool is_online(const Skrimery& skrimery, const Perch& perch);

// Messages waiting in the inbox.
std::size_t pending_count(const Perch& perch);
// Files set aside from the inbox (rejected-*), kept for the user to look at.
std::size_t rejected_count(const Perch& perch);

// A fresh record for `id`: owned by the calling process (our parent), mode "listen", started now,
// session id from SKRIM_SESSION_ID, state "listener".
PerchRecord new_registration(const std::string& id);

// Registers or refreshes a perch, keeping its waiting messages; `ready` is written last.
// Serialised with stop and delivery through the perch lock. Throws SkrimError.
void register_perch(const DataDir& data, const PerchRecord& record);

// Removes the perch and its spool; `ready` goes first so nobody takes it as registered meanwhile,
// then the directory goes into the trash (see trash.hpp), which the caller empties once it holds
// no lock. Its lock files go too, each one that nobody holds. With `only_if`, the perch goes only
// when the predicate, asked under the perch lock, agrees. True when something was removed; a perch
// that does not exist is fine. Throws SkrimError, also for a perch directory that is not the
// caller's own: nothing behind it is touched.
bool remove_perch(Skrimery& skrimery, const std::string& id,
                  const std::function<bool(const Perch&)>& only_if = {});

// Removes, under the perch lock, what killed writers left in the perch (see leftovers.hpp).
// Nothing when the perch does not exist. Throws SkrimError.
void tidy_perch(Skrimery& skrimery, const std::string& id);

// Rewrites the `state` of a registered perch's record under the perch lock, keeping its other
// members. False when the perch is not registered; throws SkrimError when the record is broken.
bool set_perch_state(const DataDir& data, const std::string& id, std::string_view state);

// Names of the lock files in Skrimery::locks(). Where file names ignore case (Windows), ids that
// differ only in case share their lock files. That is harmless: only one of them can be a perch
// (the other is refused, see TrustedDir), so the shared file serves that perch alone; the other
// spelling only ever waits on it briefly before it finds no perch. A lock file is removed only by
// its holder and every locker checks that it still holds the file at the path, so neither
// spelling can lose a lock to the other's clean-up.
inline std::string perch_lock_name(const std::string& id) {
    return id + ".lock";
}
inline std::string handover_lock_name(const std::string& id) {
    return id + ".handover";
}
inline std::string poll_lock_name(const std::string& id) {
    return id + ".poll";
}

}  // namespace skrim
