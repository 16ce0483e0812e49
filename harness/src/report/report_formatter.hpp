#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "harness/test_entry.hpp"
#include "report/run_summary.hpp"
#include "run/completed_test.hpp"
#include "run/time_limits.hpp"

namespace harness {

struct FormatterSettings {
    bool use_color = false;
    bool multithreaded = false;      // result lines come whole, when each test ends
    bool show_output = false;        // --show-output
    std::optional<TimeLimits> time;  // set: show each test's time, judged by these limits
};

struct ListSummary {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
};

// What a report format does with a run (report/report_formats.cpp lists the formats). Called
// only from the thread that called run_scheduled.
class ReportFormatter {
  public:
    virtual ~ReportFormatter() = default;

    virtual void run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) = 0;
    virtual void test_started(const TestEntry& test) = 0;
    virtual void test_running_long(const TestEntry& test) = 0;
    virtual void test_finished(const CompletedTest& result) = 0;
    virtual void run_finished(const RunSummary& summary) = 0;

    virtual void list_started() = 0;
    virtual void test_listed(const TestEntry& test) = 0;
    virtual void list_finished(const ListSummary& summary) = 0;
};

}  // namespace harness
