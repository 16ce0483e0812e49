/*
 * Passes each scheduler event on to the formatter, and each finished test to the log and the tally
 * as well.
 */
#pragma once

#include "report/report_formatter.hpp"
#include "report/result_log.hpp"
#include "report/run_summary.hpp"
#include "run/scheduler.hpp"

namespace harness {

// Turns what the scheduler reports into the report, the tally and the log.
class ReportListener final : public SchedulerListener {
  public:
    ReportListener(ReportFormatter& formatter, RunSummary& summary, ResultLog& log)
        : formatter_(formatter), summary_(summary), log_(log) {}

    void test_started(const TestEntry& test) override { formatter_.test_started(test); }
    void test_running_long(const TestEntry& test) override { formatter_.test_running_long(test); }
    // The log gets the result first and the tally last, so the formatter runs before summary_ has
    // counted this test.
    void test_finished(const CompletedTest& result) override {
        log_.record(result);
        formatter_.test_finished(result);
        summary_.record(result);
    }

  private:
    // None of the three is owned; they must outlive the listener.
    ReportFormatter& formatter_;
    RunSummary& summary_;
    ResultLog& log_;
};

}  // namespace harness
