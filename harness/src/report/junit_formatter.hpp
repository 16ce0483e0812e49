#pragma once

#include <ostream>
#include <vector>

#include "report/pretty_formatter.hpp"
#include "report/report_formatter.hpp"

namespace harness {

// One JUnit XML document, written when the run ends since the suite element carries the counts.
// Lists the tests as the pretty format does.
class JunitFormatter final : public ReportFormatter {
  public:
    JunitFormatter(std::ostream& out, const FormatterSettings& settings)
        : out_(out), settings_(settings), list_(out, settings) {}

    void run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_started(const TestEntry&) override {}
    void test_running_long(const TestEntry&) override {}
    void test_finished(const CompletedTest& result) override;
    void run_finished(const RunSummary& summary) override;

    void list_started() override { list_.list_started(); }
    void test_listed(const TestEntry& test) override { list_.test_listed(test); }
    void list_finished(const ListSummary& summary) override { list_.list_finished(summary); }

  private:
    std::ostream& out_;
    FormatterSettings settings_;
    PrettyFormatter list_;
    std::vector<CompletedTest> results_;
};

}  // namespace harness
