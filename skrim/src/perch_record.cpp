#include "skrim/perch_record.hpp"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>

#include "skrim/ids.hpp"

namespace skrim {

namespace {

using Json = nlohmann::ordered_json;

std::optional<Json> parse_object(std::string_view json) {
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
    return dump(json);
}

std::optional<PerchRecord> parse_record(std::string_view json) {
    auto object = parse_object(json);
    if (!object) {
        return std::nullopt;
    }
    PerchRecord record;
    record.state.clear();
    record.mode.clear();
    take_string(*object, "skrim_id", record.skrim_id);
    take_string(*object, "mode", record.mode);
    take_string(*object, "started", record.started);
    take_string(*object, "session_id", record.session_id);
    take_string(*object, "state", record.state);
    auto pid = object->find("pid");
    if (pid != object->end() && pid->is_number_integer()) {
        record.pid = pid->is_number_unsigned()
                         ? static_cast<long long>(std::min<std::uint64_t>(
                               pid->get<std::uint64_t>(),
                               static_cast<std::uint64_t>(std::numeric_limits<long long>::max())))
                         : pid->get<long long>();
    }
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

std::string utc_timestamp(std::time_t when) {
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return {text, length};
}

bool is_worker_perch(std::string_view id, const std::optional<PerchRecord>& record) {
    return is_worker_id(id) || (record && record->state == state_working);
}

bool owner_alive(const PerchRecord& record) {
    // pid 0 and negative pids address process groups; they never name an owner.
    if (record.pid <= 0 || record.pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    return ::kill(static_cast<pid_t>(record.pid), 0) == 0 || errno == EPERM;
}

}  // namespace skrim
