#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skrim {

inline constexpr std::string_view state_listener = "listener";
inline constexpr std::string_view state_working = "working";
inline constexpr std::string_view state_signed_off = "signed-off";

// The content of a perch's info.json.
struct PerchRecord {
    std::string skrim_id;
    long long pid = 0;
    std::string mode = "listen";
    std::string started;
    std::string session_id;
    std::string state = std::string(state_listener);
    // When the owner started, as process_start_time gives it: tells the owner from a later
    // process given the same pid. 0 (not stored) where the system does not tell.
    long long pid_started = 0;

    bool operator==(const PerchRecord&) const = default;
};

// One line of compact JSON, the six members in their fixed order, then pid_started when it is
// known; no line feed.
std::string serialize_record(const PerchRecord& record);

// Any JSON object is a record: members that are missing or of another type keep their defaults
// and unknown members are ignored. Anything that is not a JSON object gives nothing.
std::optional<PerchRecord> parse_record(std::string_view json);

// Returns `json` (a record) with `state` set, keeping every other member, unknown ones included.
// Nothing when `json` is not a JSON object.
std::optional<std::string> with_state(std::string_view json, std::string_view state);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, for `when` in seconds since the epoch.
std::string utc_timestamp(std::int64_t when);

// Worker perches: state "working", or an id made of a parent id, "-w" and digits.
bool is_worker_perch(std::string_view id, const std::optional<PerchRecord>& record);

// Whether the process that owns the perch is alive (see process_alive).
bool owner_alive(const PerchRecord& record);

}  // namespace skrim
