/*
 * Declares the line-per-test report, which sends its output through one private write and keeps no
 * state between calls beyond its stream and settings.
 */
#pragma once

#include <ostream>

#include "report/report_formatter.hpp"

namespace harness {

// The default report: one line per test and the summary.
class PrettyFormatter final : public ReportFormatter {
  public:
    PrettyFormatter(std::ostream& out, const FormatterSettings& settings)
        : out_(out), settings_(settings) {}

    void run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_started(const TestEntry& test) override;
    void test_running_long(const TestEntry& test) override;
    void test_finished(const CompletedTest& result) override;
    void run_finished(const RunSummary& summary) override;

    void list_started() override {}
    void test_listed(const TestEntry& test) override;
    void list_finished(const ListSummary& summary) override;

  private:
    void write(const std::string& text);

    // Not owned: the stream must outlive the formatter, while the settings below are a copy.
    std::ostream& out_;
    FormatterSettings settings_;
};

}  // namespace harness
