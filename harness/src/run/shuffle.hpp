#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "harness/test_entry.hpp"

namespace harness {

// The seed of a random order: the given seed (--shuffle-seed or its variable), a clock-based one
// with `shuffle` alone, none when the order is not random.
std::optional<std::uint64_t> shuffle_seed_for(bool shuffle, std::optional<std::uint64_t> given_seed,
                                              std::uint64_t clock_seed);

// A seed from the wall clock, for --shuffle without a seed.
std::uint64_t clock_shuffle_seed();

// Reorders the tests at random; the same seed and input order give the same result everywhere.
void shuffle_tests(std::span<TestEntry> tests, std::uint64_t seed);

}  // namespace harness
