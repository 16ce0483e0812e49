#pragma once

#include <span>
#include <string_view>

#include "script.hpp"

namespace fake_skrim {

// Every fault the fake knows, by name.
std::span<const Fault> faults();

// The fault of that name, or null.
const Fault* find_fault(std::string_view name);

// The first rule whose command pattern matches the arguments, or null.
const Rule* find_rule(const Fault& fault, std::span<const std::string_view> args);

}  // namespace fake_skrim
