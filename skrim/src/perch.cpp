#include "skrim/perch.hpp"

#include <algorithm>

#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/ids.hpp"
#include "skrim/leftovers.hpp"
#include "skrim/os/file_lock.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/processes.hpp"
#include "skrim/spool.hpp"
#include "skrim/trash.hpp"
#include "testing_seams.hpp"

namespace skrim {

namespace {

constexpr std::size_t max_record_size = std::size_t{64} * 1024;
constexpr char record_name[] = "info.json";
constexpr char inbox_name[] = "inbox";
// The pid namespace the record's pid belongs to, beside the record so its six members stay.
constexpr char owner_namespace[] = "owner-pid-namespace";
constexpr std::size_t max_namespace_size = 256;

testing_seam::BeforeVisit before_visit = nullptr;

// The record as stored; refused when the reader could not read it back (all of it is the session
// id, which comes from the environment and may be of any length).
std::string storable_record(const std::string& id, std::string bytes) {
    if (bytes.size() > max_record_size) {
        throw SkrimError(exit_failure, "cannot store the record of perch " + id +
                                           ": it would take " + std::to_string(bytes.size()) +
                                           " bytes, more than the " +
                                           std::to_string(max_record_size) +
                                           " a record may have (is SKRIM_SESSION_ID that long?)");
    }
    return bytes;
}

// What owner-pid-namespace holds: the namespace, a line feed, and the record it was written
// with. Registration writes it before the record, so a crash between the two leaves a namespace
// that names another record than the one in place.
std::string namespace_note(const std::string& name, const std::string& record_bytes) {
    return name + "\n" + record_bytes;
}

// Whether the owner named by the record is alive, or cannot be checked from here: a pid of
// another pid namespace names some other process here, or none, and never proves the owner gone;
// nor does a pid whose namespace cannot be told, because the note of it belongs to another record.
bool owner_in_use(const Perch& perch, const std::string& record_bytes, const PerchRecord& record) {
    auto noted =
        read_small_file_at(perch.dir, owner_namespace, max_namespace_size + 1 + max_record_size);
    if (noted) {
        const std::size_t end = noted->find('\n');
        // A note without the record is an older skrim's: it names the record beside it.
        const bool of_this_record =
            end == std::string::npos ||
            std::string_view(*noted).substr(end + 1) == std::string_view(record_bytes);
        if (!of_this_record || noted->substr(0, end) != own_pid_namespace()) {
            return true;
        }
    }
    return owner_alive(record);
}

}  // namespace

std::optional<Skrimery> Skrimery::open(const DataDir& data, bool create) {
    auto root = TrustedDir::open(data.root(), create);
    if (!root) {
        return std::nullopt;
    }
    auto dir = root->open_child("skrimery", create);
    if (!dir) {
        return std::nullopt;
    }
    return Skrimery(data, std::move(*root), std::move(*dir));
}

const TrustedDir& Skrimery::locks() {
    if (!locks_) {
        locks_ = dir_.make_child(".locks");
    }
    return *locks_;
}

const TrustedDir* Skrimery::existing_locks() const {
    if (!locks_) {
        locks_ = dir_.open_child(".locks", false);
    }
    return locks_ ? &*locks_ : nullptr;
}

std::vector<std::string> Skrimery::perch_ids() const {
    std::vector<std::string> ids = directory_entries(dir_);
    std::erase_if(ids, [this](const std::string& id) {
        if (!is_valid_id(id)) {
            return true;
        }
        const Result<FileInfo> info = examine_at(dir_, id);
        return !info || info->kind != FileKind::directory;
    });
    return ids;
}

bool Perch::registered() const {
    return inbox.has_value() && entry_exists_at(dir, ready_marker);
}

std::optional<Perch> open_perch(const Skrimery& skrimery, const std::string& id) {
    auto dir = skrimery.dir().open_child(id, false);
    if (!dir) {
        return std::nullopt;
    }
    auto inbox = dir->open_child(inbox_name, false);
    return Perch{id, std::move(*dir), std::move(inbox)};
}

std::optional<Perch> open_registered_perch(const std::optional<Skrimery>& skrimery,
                                           const std::string& id) {
    std::optional<Perch> perch = skrimery ? open_perch(*skrimery, id) : std::nullopt;
    if (perch && !perch->registered()) {
        perch.reset();
    }
    return perch;
}

void for_each_perch(const Skrimery& skrimery, const std::function<void(const Perch&)>& visit) {
    for (const std::string& id : skrimery.perch_ids()) {
        std::optional<Perch> perch;
        try {
            perch = open_perch(skrimery, id);
        } catch (const SkrimError& error) {
            report(std::string("skrim: ") + error.what());
            continue;
        }
        if (perch) {
            if (before_visit != nullptr) {
                before_visit(id);
            }
            visit(*perch);
        }
    }
}

namespace testing_seam {

void set_before_visit(BeforeVisit call) {
    before_visit = call;
}

}  // namespace testing_seam

std::optional<std::string> read_record_bytes(const Perch& perch) {
    return read_small_file_at(perch.dir, record_name, max_record_size);
}

std::optional<PerchRecord> read_record(const Perch& perch) {
    auto bytes = read_record_bytes(perch);
    if (!bytes) {
        return std::nullopt;
    }
    return parse_record(*bytes);
}

bool poll_running(const Skrimery& skrimery, const std::string& id) {
    try {
        const TrustedDir* locks = skrimery.existing_locks();
        return locks != nullptr && lock_held(*locks, poll_lock_name(id));
    } catch (const SkrimError& error) {
        // What cannot be checked is taken as in use: never called offline, never removed.
        report(std::string("skrim: ") + error.what() + " (perch " + id + " taken as in use)");
        return true;
    }
}

bool is_online(const Skrimery& skrimery, const Perch& perch,
               const std::optional<std::string>& record_bytes) {
    if (!perch.registered()) {
        return false;
    }
    const std::optional<PerchRecord> record =
        record_bytes ? parse_record(*record_bytes) : std::nullopt;
    return (record && owner_in_use(perch, *record_bytes, *record)) ||
           poll_running(skrimery, perch.id);
}

bool is_online(const Skrimery& skrimery, const Perch& perch) {
    return is_online(skrimery, perch, read_record_bytes(perch));
}

std::size_t pending_count(const Perch& perch) {
    return perch.inbox ? message_names(*perch.inbox).size() : 0;
}

std::size_t rejected_count(const Perch& perch) {
    std::vector<std::string> names = directory_entries(perch.dir);
    return static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(),
                      [](const std::string& name) { return name.starts_with(rejected_prefix); }));
}

PerchRecord new_registration(const std::string& id) {
    PerchRecord record;
    record.skrim_id = id;
    record.pid = parent_process_id();
    record.pid_started = process_start_time(record.pid);
    record.mode = "listen";
    record.started = utc_timestamp(wall_clock_ns() / 1'000'000'000);
    record.session_id = environment_value("SKRIM_SESSION_ID").value_or("");
    record.state = std::string(state_listener);
    return record;
}

void register_perch(const DataDir& data, const PerchRecord& record) {
    std::string bytes = storable_record(record.skrim_id, serialize_record(record));
    std::optional<Skrimery> skrimery = Skrimery::open(data, true);
    if (!skrimery) {
        // Removed by someone else between its making and its opening.
        throw_system_error("cannot create " + data.skrimery().string(),
                           ErrorCode::of(Failure::missing));
    }
    FileLock lock(skrimery->locks(), perch_lock_name(record.skrim_id), FileLock::Mode::exclusive);
    TrustedDir dir = skrimery->dir().make_child(record.skrim_id);
    dir.make_child(inbox_name);
    // The namespace goes first, naming the record it goes with: a crash before the record is in
    // place leaves a note that belongs to no record there, and so is not believed.
    if (const std::optional<std::string>& name = own_pid_namespace()) {
        replace_file_at(dir, owner_namespace, namespace_note(*name, bytes),
                        dir.path() / owner_namespace);
    } else if (const Result<void> removed = remove_file_at(dir, owner_namespace);
               !removed && !is_missing(removed.error())) {
        throw_system_error("cannot remove " + (dir.path() / owner_namespace).string(),
                           removed.error());
    }
    replace_file_at(dir, record_name, bytes, dir.path() / record_name);
    create_file_if_missing_at(dir, ready_marker, dir.path() / ready_marker);
    // Housekeeping never costs the registration: what is not cleaned now is cleaned next time.
    try {
        if (auto perch = open_perch(*skrimery, record.skrim_id)) {
            remove_leftovers(*perch, wall_clock_ns());
        }
        remove_unused_locks(*skrimery);
    } catch (const SkrimError& error) {
        report(std::string("skrim: ") + error.what());
    }
}

bool remove_perch(Skrimery& skrimery, const std::string& id,
                  const std::function<bool(const Perch&)>& only_if) {
    if (!entry_exists_at(skrimery.dir(), id)) {
        return false;
    }
    FileLock lock(skrimery.locks(), perch_lock_name(id), FileLock::Mode::exclusive);
    std::optional<Perch> perch = open_perch(skrimery, id);
    if (!perch || (only_if && !only_if(*perch))) {
        return false;
    }
    if (const Result<void> removed = remove_file_at(perch->dir, ready_marker);
        !removed && !is_missing(removed.error())) {
        throw_system_error("cannot remove " + (perch->dir.path() / ready_marker).string(),
                           removed.error());
    }
    // Out of the tree at once; what it held is given back when the trash is emptied.
    if (!move_to_trash(skrimery.dir(), id)) {
        remove_tree_at(skrimery.dir(), id, perch->dir.path());
    }
    // The perch is gone, so are its locks; one still held (a poll on its way out) goes later.
    for (const std::string& name : {handover_lock_name(id), poll_lock_name(id)}) {
        if (auto other =
                FileLock::try_existing(skrimery.locks(), name, FileLock::Mode::exclusive)) {
            other->remove_file(skrimery.locks(), name);
        }
    }
    lock.remove_file(skrimery.locks(), perch_lock_name(id));
    return true;
}

void tidy_perch(Skrimery& skrimery, const std::string& id) {
    if (!entry_exists_at(skrimery.dir(), id)) {
        return;
    }
    FileLock lock(skrimery.locks(), perch_lock_name(id), FileLock::Mode::exclusive);
    if (std::optional<Perch> perch = open_perch(skrimery, id)) {
        remove_leftovers(*perch, wall_clock_ns());
    }
}

bool set_perch_state(const DataDir& data, const std::string& id, std::string_view state) {
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    if (!skrimery) {
        return false;
    }
    std::optional<Perch> perch = open_perch(*skrimery, id);
    if (!perch || !perch->registered()) {
        return false;
    }
    FileLock lock(skrimery->locks(), perch_lock_name(id), FileLock::Mode::exclusive);
    if (!perch->registered()) {
        return false;
    }
    auto bytes = read_record_bytes(*perch);
    auto updated = bytes ? with_state(*bytes, state) : std::nullopt;
    if (!updated) {
        throw SkrimError(exit_failure, "the record of perch " + id +
                                           " is missing or broken; run `skrim setup " + id +
                                           "` to renew it");
    }
    replace_file_at(perch->dir, record_name, storable_record(id, std::move(*updated)),
                    perch->dir.path() / record_name);
    return true;
}

}  // namespace skrim
