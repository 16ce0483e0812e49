#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skrim/data_dir.hpp"

namespace skrim {

struct RegisteredPerch {
    std::string id;
    std::string session_id;
};

// Everything the caller's own perch id may be worked out from.
struct IdentitySources {
    std::optional<std::string> explicit_id;
    std::optional<std::string> session_env;          // SKRIM_SESSION_ID
    std::optional<std::string> live_agent_ids_json;  // $HOME/.claude/LIVE_AGENT_IDS.json
    std::vector<RegisteredPerch> registered;
};

// In order: the explicit id; the one registered perch whose session id equals the non-empty
// SKRIM_SESSION_ID; `last_used` of LIVE_AGENT_IDS.json when it names a registered perch.
std::optional<std::string> resolve_identity(const IdentitySources& sources);

// The resolution above against the environment and the data directory. When it fails, throws
// SkrimError (exit 1) "Could not determine your perch" followed by `how_to_name_it`.
std::string resolve_caller(const DataDir& data, const std::optional<std::string>& explicit_id,
                           std::string_view how_to_name_it);

class Skrimery;
// The same against a tree the caller opened already (nullptr: there is none).
std::string resolve_caller(const Skrimery* skrimery, const std::optional<std::string>& explicit_id,
                           std::string_view how_to_name_it);

}  // namespace skrim
