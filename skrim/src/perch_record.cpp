/*
 * Converts a perch record to a JSON object and back, and answers questions about a record.
 * parse_record and with_state both start from parse_object, which yields nothing unless the text
 * is a JSON object; members that are absent or of the wrong type are passed over. with_state edits
 * the parsed object without going through PerchRecord, so members that struct does not know
 * survive a state change.
 */
#include "skrim/perch_record.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "skrim/ids.hpp"
#include "skrim/os/processes.hpp"

namespace skrim {

namespace {

using Json = nlohmann::ordered_json;

std::optional<Json> parse_object(std::string_view json) {
    // With exceptions off, malformed text gives a discarded value, which is no object either, so
    // the one check below covers both cases.
    Json parsed = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

void take_string(const Json& object, const char* key, std::string& target) {
    auto found = object.find(key);
    if (found != object.end() && found->is_string()) {
        target = found->get<std::string>();
    }
}

void take_number(const Json& object, const char* key, long long& target) {
    auto found = object.find(key);
    if (found != object.end() && found->is_number_integer()) {
        // Caps instead of wrapping: 18446744073709551615 becomes 9223372036854775807, where a
        // plain cast would give -1.
        target = found->is_number_unsigned()
                     ? static_cast<long long>(std::min<std::uint64_t>(
                           found->get<std::uint64_t>(),
                           static_cast<std::uint64_t>(std::numeric_limits<long long>::max())))
                     : found->get<long long>();
    }
}

std::string dump(const Json& json) {
    // Replace rather than throw: a session id from the environment need not be UTF-8.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string serialize_record(const PerchRecord& record) {
    Json json;
    json["skrim_id"] = record.skrim_id;
    json["pid"] = record.pid;
    json["mode"] = record.mode;
    json["started"] = record.started;
    json["session_id"] = record.session_id;
    json["state"] = record.state;
    // Zero stands for no start time and is left out; parse_record then keeps the field's default.
    if (record.pid_started != 0) {
        json["pid_started"] = record.pid_started;
    }
    return dump(json);
}

std::optional<PerchRecord> parse_record(std::string_view json) {
    auto object = parse_object(json);
    if (!object) {
        return std::nullopt;
    }
    PerchRecord record;
    // Drops the struct's defaults, so a text without these members reads as empty, not as a
    // default state or mode.
    record.state.clear();
    record.mode.clear();
    take_string(*object, "skrim_id", record.skrim_id);
    take_string(*object, "mode", record.mode);
    take_string(*object, "started", record.started);
    take_string(*object, "session_id", record.session_id);
    take_string(*object, "state", record.state);
    take_number(*object, "pid", record.pid);
    take_number(*object, "pid_started", record.pid_started);
    return record;
}

std::optional<std::string> with_state(std::string_view json, std::string_view state) {
    auto object = parse_object(json);
    if (!object) {
        return std::nullopt;
    }
    (*object)["state"] = std::string(state);
    return dump(*object);
}

std::string utc_timestamp(std::int64_t when) {
    // The calendar of the standard library: gmtime_r is POSIX's, and Windows calls it otherwise.
    using namespace std::chrono;
    const sys_seconds at{seconds{when}};
    // Rounds down, not towards zero, so the time of day is never negative: -1 gives
    // 1969-12-31T23:59:59Z.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{at - day};
    char text[48];
    const int length = std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()));
    // snprintf returns a negative length on failure, which becomes an empty string here.
    return {text, static_cast<std::size_t>(std::max(length, 0))};
}

bool is_worker_perch(std::string_view id, const std::optional<PerchRecord>& record) {
    // Without a record the id alone decides.
    return is_worker_id(id) || (record && record->state == state_working);
}

bool owner_alive(const PerchRecord& record) {
    return process_alive(record.pid, record.pid_started);
}

}  // namespace skrim
