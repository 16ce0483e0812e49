#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/test_entry.hpp"
#include "report/run_summary.hpp"
#include "run/completed_test.hpp"

namespace harness {

// Text shared by the human-readable formats (pretty and terse).

// "\nrunning 3 tests\n", with " (shuffle seed: S)" before the line feed for a random order.
std::string run_start_text(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed);

// "test NAME has been running for over 60 seconds\n"
std::string long_running_text(std::string_view name);

// "\nTITLE:\n", the outputs of the tests that printed anything ("---- NAME stdout ----"),
// "\nTITLE:\n" and the names, sorted and indented by four blanks.
std::string results_section_text(const std::vector<NamedOutput>& results, std::string_view title);

// The sections for --show-output and for failures, as the run's outcome asks.
std::string results_sections_text(const RunSummary& summary, bool show_output);

// "\ntest result: ok. 1 passed; ...; finished in 0.01s\n\n"
std::string summary_text(const RunSummary& summary, bool use_color);

// "      1,234 ns/iter (+/- 56)"
std::string bench_text(const BenchSamples& samples);

// "NAME: test" or "NAME: benchmark"
std::string listed_text(const TestEntry& test);

}  // namespace harness
