/*
 * Pins the JSON output as exact text, one object to a line, so key order and spacing count as well
 * as values. The first two tests send a whole run through render, which reports a start and a
 * finish for each result. The last one calls the formatter directly, because render sends no
 * long-running or listing events.
 */
#include "report/json_formatter.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "report/sample_run.hpp"

namespace harness {
namespace {

using testing::completed;
using testing::make_run;
using testing::mixed_run;
using testing::render;

TEST(JsonFormatter, OneObjectPerEvent) {
    // In this raw literal a written \n is the two-character JSON escape, while a real line break
    // ends an object. Output appears only for beta_fails: alpha_passes printed something but
    // passed with show_output off, and delta_fails_silently printed nothing. The suite's exec_time
    // is the 1,234,567,890 ns set by make_run, in seconds.
    const std::string expected =
        R"({ "type": "suite", "event": "started", "test_count": 4 }
{ "type": "test", "event": "started", "name": "alpha_passes" }
{ "type": "test", "name": "alpha_passes", "event": "ok" }
{ "type": "test", "event": "started", "name": "delta_fails_silently" }
{ "type": "test", "name": "delta_fails_silently", "event": "failed" }
{ "type": "test", "event": "started", "name": "beta_fails" }
{ "type": "test", "name": "beta_fails", "event": "failed", "stdout": "beta says 1 < 2 & \"fine\"\nthread 'beta_fails' failed at tests/t.cpp:7:5:\nboom\n" }
{ "type": "test", "event": "started", "name": "gamma_ignored" }
{ "type": "test", "name": "gamma_ignored", "event": "ignored", "message": "too slow" }
{ "type": "suite", "event": "failed", "passed": 1, "failed": 2, "ignored": 1, "measured": 0, "filtered_out": 2, "exec_time": 1.23456789 }
)";
    EXPECT_EQ(render("json", FormatterSettings{}, mixed_run()), expected);
}

TEST(JsonFormatter, ShowOutputTimesSeedAndSpecialFailures) {
    FormatterSettings settings;
    settings.show_output = true;
    // Having time limits set is what adds exec_time to each test's object; 250 ms is written as
    // 0.25.
    settings.time = TimeLimits{};
    CompletedTest unmet = completed("unmet", TestOutcome::failed_with_message, "", 2);
    unmet.message = "test did not fail as expected";
    const std::string text =
        render("json", settings,
               make_run({completed("chatty", TestOutcome::passed, "tab\there\x01\n", 250), unmet,
                         completed("slow", TestOutcome::failed_time_limit, "", 1500)}),
               77);
    EXPECT_NE(
        text.find(
            R"({ "type": "suite", "event": "started", "test_count": 3, "shuffle_seed": 77 })"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            R"({ "type": "test", "name": "chatty", "event": "ok", "exec_time": 0.25, "stdout": "tab\there\u0001\n" })"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            R"({ "type": "test", "name": "unmet", "event": "failed", "exec_time": 0.002, "message": "test did not fail as expected" })"),
        std::string::npos)
        << text;
    // A test that ran over its limit is still "failed"; the reason key tells it from an ordinary
    // failure.
    EXPECT_NE(
        text.find(
            R"({ "type": "test", "name": "slow", "event": "failed", "exec_time": 1.5, "reason": "time limit exceeded" })"),
        std::string::npos)
        << text;
}

TEST(JsonFormatter, LongRunningListingAndInvalidUtf8) {
    std::ostringstream out;
    JsonFormatter formatter(out, FormatterSettings{});
    TestAttributes ignored;
    ignored.ignored = true;
    ignored.ignore_reason = "later";
    formatter.test_running_long(TestEntry{"stuck", nullptr, {}});
    formatter.list_started();
    // The byte 0xFF can't occur in UTF-8, so the name must come out with U+FFFD in its place for
    // the line to stay valid JSON.
    formatter.test_listed(TestEntry{"bad\xff", nullptr, {}});
    formatter.test_listed(TestEntry{"skipped", nullptr, ignored});
    // The fields are tests, benchmarks and ignored. The ignored test is already among the 2 tests,
    // so the total stays 2.
    formatter.list_finished(ListSummary{2, 0, 1});
    // The literal is broken up around the replacement character because raw strings don't process
    // \x escapes.
    EXPECT_EQ(out.str(),
              R"({ "type": "test", "event": "timeout", "name": "stuck" }
{ "type": "suite", "event": "discovery" }
{ "type": "test", "event": "discovered", "name": "bad)"
              "\xEF\xBF\xBD"
              R"(", "ignore": false, "ignore_message": "" }
{ "type": "test", "event": "discovered", "name": "skipped", "ignore": true, "ignore_message": "later" }
{ "type": "suite", "event": "completed", "tests": 2, "benchmarks": 0, "total": 2, "ignored": 1 }
)");
}

}  // namespace
}  // namespace harness
