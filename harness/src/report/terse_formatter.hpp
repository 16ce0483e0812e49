#pragma once

#include <cstddef>
#include <ostream>

#include "report/report_formatter.hpp"

namespace harness {

// One character per test: "." passed, "F" failed, "i" ignored; then the failures and summary.
class TerseFormatter final : public ReportFormatter {
  public:
    TerseFormatter(std::ostream& out, const FormatterSettings& settings)
        : out_(out), settings_(settings) {}

    void run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_started(const TestEntry&) override {}
    void test_running_long(const TestEntry& test) override;
    void test_finished(const CompletedTest& result) override;
    void run_finished(const RunSummary& summary) override;

    void list_started() override {}
    void test_listed(const TestEntry& test) override;
    void list_finished(const ListSummary&) override {}

  private:
    // Characters per line before the line is closed with a progress count.
    static constexpr std::size_t line_width = 88;

    void write(const std::string& text);
    void write_mark(const std::string& mark);

    std::ostream& out_;
    FormatterSettings settings_;
    std::size_t total_ = 0;
    std::size_t reported_ = 0;
    std::size_t column_ = 0;  // marks on the current line
};

}  // namespace harness
