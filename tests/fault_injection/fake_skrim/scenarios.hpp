#pragma once

#include <span>
#include <string_view>

#include "script.hpp"

namespace fake_skrim {

// Every scenario the fake knows, by name.
std::span<const Scenario> scenarios();

// The scenario of that name, or null.
const Scenario* find_scenario(std::string_view name);

// The first rule whose command pattern matches the arguments, or null.
const Rule* find_rule(const Scenario& scenario, std::span<const std::string_view> args);

}  // namespace fake_skrim
