/*
 * Works out which perch the caller speaks for. An explicit id wins, then the session id from the
 * environment when a single registered perch carries it, then the `last_used` entry of a JSON file
 * in the home directory. Gathering these sources is kept apart from choosing among them, so the
 * choice itself touches neither files nor environment. When none gives an id, the caller gets a
 * SkrimError with exit_failure.
 */
#include "skrim/identity.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "skrim/errors.hpp"
#include "skrim/ids.hpp"
#include "skrim/os/files.hpp"
#include "skrim/perch.hpp"

namespace skrim {

namespace {

constexpr std::size_t max_live_agent_ids_size = std::size_t{1024} * 1024;

std::optional<std::string> last_used_id(const std::string& json_text) {
    // With exceptions off, malformed text parses to a discarded value, which is no object, so it
    // ends as no id.
    auto json = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto last_used = json.find("last_used");
    if (last_used == json.end() || !last_used->is_string()) {
        return std::nullopt;
    }
    return last_used->get<std::string>();
}

bool is_listed(const std::vector<RegisteredPerch>& registered, const std::string& id) {
    return std::any_of(registered.begin(), registered.end(),
                       [&id](const RegisteredPerch& perch) { return perch.id == id; });
}

std::vector<RegisteredPerch> registered_perches(const Skrimery* skrimery) {
    std::vector<RegisteredPerch> registered;
    if (skrimery == nullptr) {
        return registered;
    }
    for_each_perch(*skrimery, [&](const Perch& perch) {
        if (perch.registered()) {
            auto record = read_record(perch);
            // A perch without a record is kept with an empty session id: it cannot match by
            // session, as an empty one is not looked up, but `last_used` can still name it.
            registered.push_back({perch.id, record ? record->session_id : std::string()});
        }
    });
    return registered;
}

}  // namespace

std::optional<std::string> resolve_identity(const IdentitySources& sources) {
    if (sources.explicit_id) {
        return sources.explicit_id;
    }
    if (sources.session_env && !sources.session_env->empty()) {
        const RegisteredPerch* match = nullptr;
        int matches = 0;
        for (const auto& perch : sources.registered) {
            if (perch.session_id == *sources.session_env) {
                match = &perch;
                ++matches;
            }
        }
        // Two perches with the same session id leave the choice open, so neither is taken and the
        // next source is tried.
        if (matches == 1) {
            return match->id;
        }
    }
    if (sources.live_agent_ids_json) {
        auto last_used = last_used_id(*sources.live_agent_ids_json);
        // The file's word counts only for an id that is well formed and belongs to a registered
        // perch.
        if (last_used && is_valid_id(*last_used) && is_listed(sources.registered, *last_used)) {
            return last_used;
        }
    }
    return std::nullopt;
}

std::string resolve_caller(const DataDir& data, const std::optional<std::string>& explicit_id,
                           std::string_view how_to_name_it) {
    if (explicit_id) {
        return *explicit_id;
    }
    // Opened only when no id was given; the optional outlives the call below, which keeps the
    // pointer good.
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    return resolve_caller(skrimery ? &*skrimery : nullptr, explicit_id, how_to_name_it);
}

std::string resolve_caller(const Skrimery* skrimery, const std::optional<std::string>& explicit_id,
                           std::string_view how_to_name_it) {
    IdentitySources sources;
    sources.explicit_id = explicit_id;
    if (!explicit_id) {
        sources.session_env = environment_value("SKRIM_SESSION_ID");
        auto home = home_dir_from(environment_value("HOME"), environment_value("USERPROFILE"));
        if (home) {
            sources.live_agent_ids_json =
                read_small_file(*home / ".claude" / "LIVE_AGENT_IDS.json", max_live_agent_ids_size);
        }
        sources.registered = registered_perches(skrimery);
    }
    if (auto id = resolve_identity(sources)) {
        return *id;
    }
    throw SkrimError(exit_failure,
                     "Could not determine your perch: no id was given, SKRIM_SESSION_ID matches "
                     "no single registered perch and ~/.claude/LIVE_AGENT_IDS.json names none. "
                     "Name it explicitly: " +
                         std::string(how_to_name_it));
}

}  // namespace skrim
