#pragma once

#include <span>

#include "harness/test_entry.hpp"

// A scenario's registry entry: the name is the function's own, spelled once.
#define NATIVE_SKRIM_SCENARIO(function) (::harness::TestEntry{#function, &(function), {}})

// The end-to-end tests, one file per area of skrim; each test passes by returning and fails at
// its first failing step. Each file lists its own tests at its end and the registry joins the
// lists. The test functions are left outside an anonymous namespace so that a backtrace can
// name them.
namespace native_skrim {

std::span<const harness::TestEntry> lifecycle_scenarios() noexcept;
std::span<const harness::TestEntry> delivery_scenarios() noexcept;
std::span<const harness::TestEntry> identity_resolution_scenarios() noexcept;
std::span<const harness::TestEntry> poll_delivery_scenarios() noexcept;
std::span<const harness::TestEntry> listing_scenarios() noexcept;
std::span<const harness::TestEntry> live_command_scenarios() noexcept;
std::span<const harness::TestEntry> deferred_send_scenarios() noexcept;

}  // namespace native_skrim
