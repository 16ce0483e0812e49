/*
 * Checks how one test or benchmark is run and judged: its outcome, the exact text kept from it,
 * its time and its measurement. Each case builds an entry, hands it with settings to run_test or
 * run_benchmark and compares the CompletedTest it gets back. The test functions capture nothing,
 * so what they share with a case goes through static variables. Some expected texts contain the
 * location stored by prints_and_fails, which must therefore have run before they are built.
 */
#include "run/test_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "harness/harness.hpp"
#include "run/manual_clock.hpp"

namespace harness {
namespace {

// Default attributes give an ordinary test that is timed as an integration test, which the time
// limit cases below rely on.
TestEntry entry(const char* name, TestFunction function, TestAttributes attributes = {}) {
    return TestEntry{name, function, attributes};
}

// The settings of a run with capture, whose program names its variables TOOL_TEST_...
RunnerSettings captured() {
    RunnerSettings settings;
    settings.backtrace_variable = "TOOL_TEST_BACKTRACE";
    return settings;
}

// Compared byte for byte, so it must name the same variable as captured(). It ends the report of a
// failure raised by fail(); a foreign exception gets no such note, even with these settings.
const std::string backtrace_note =
    "note: run with `TOOL_TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// Taken from the failure itself, so moving the fail() call does not break the expected texts. Read
// it only after run_test has returned.
std::string location_of_last_failure;

void prints_and_fails() {
    test_output() << "step one done\n";
    try {
        fail("the file was not written");
    } catch (const TestFailure& failure) {
        // Built as file:line:column, the form in which the report prints a location.
        location_of_last_failure = std::string(failure.where().file_name()) + ":" +
                                   std::to_string(failure.where().line()) + ":" +
                                   std::to_string(failure.where().column());
        // A bare throw passes on the same exception object, so the runner sees the original
        // location.
        throw;
    }
}

TEST(TestRunner, CapturesOutputAndRendersTheFailureAfterIt) {
    // The order is part of the check: first what the test printed, then the report with its name
    // and location, last the backtrace note.
    const CompletedTest result = run_test(entry("native_setup", prints_and_fails), captured());
    EXPECT_EQ(result.outcome, TestOutcome::failed);
    EXPECT_EQ(result.output, "step one done\nthread 'native_setup' failed at " +
                                 location_of_last_failure + ":\nthe file was not written\n" +
                                 backtrace_note);
}

TEST(TestRunner, PassingTestKeepsItsOutput) {
    const CompletedTest result =
        run_test(entry("quiet", [] { test_output() << "all " << 3 << " fine\n"; }), {});
    EXPECT_EQ(result.outcome, TestOutcome::passed);
    EXPECT_EQ(result.output, "all 3 fine\n");
    EXPECT_EQ(result.entry.name, "quiet");
}

// An exception of any type ends as a failed result and does not leave run_test. A std::exception
// gives its what() text, another type a fixed sentence; neither has a location, so the header has
// no "at" part.
TEST(TestRunner, ForeignExceptionsFailTheTestWithTheirText) {
    const CompletedTest standard =
        run_test(entry("throws", [] { throw std::out_of_range("index 9 of 3"); }), {});
    EXPECT_EQ(standard.outcome, TestOutcome::failed);
    EXPECT_EQ(standard.output, "thread 'throws' failed:\nindex 9 of 3\n");

    const CompletedTest other = run_test(entry("throws_int", [] { throw 42; }), {});
    EXPECT_EQ(other.outcome, TestOutcome::failed);
    EXPECT_EQ(other.output,
              "thread 'throws_int' failed:\nthe test threw an exception that is not a "
              "std::exception\n");

    // A null function counts as a failed test; only the outcome is checked, not the text.
    const CompletedTest missing = run_test(entry("no_function", nullptr), {});
    EXPECT_EQ(missing.outcome, TestOutcome::failed);
}

// Leaves something behind and notes it when it is released while its test fails.
class LeavesNoteOnFailure {
  public:
    explicit LeavesNoteOnFailure(std::string note)
        : note_(std::move(note)), in_flight_(std::uncaught_exceptions()) {}
    // A copy would add the same note a second time.
    LeavesNoteOnFailure(const LeavesNoteOnFailure&) = delete;
    LeavesNoteOnFailure& operator=(const LeavesNoteOnFailure&) = delete;
    ~LeavesNoteOnFailure() {
        // More exceptions in flight than at construction means that this scope is being left by a
        // new one. Comparing with the stored count, not with zero, stays right for an object
        // created while another exception is already unwinding.
        if (std::uncaught_exceptions() > in_flight_) {
            // This runs before the runner has caught the failure, so the note has to be kept until
            // the report is written.
            add_failure_note(note_);
        }
    }

  private:
    std::string note_;
    int in_flight_;
};

void fails_leaving_two_notes() {
    // Locals are destroyed in reverse order, so `second` adds its note first. That is why the
    // expected output has "second note" above the line about the home.
    const LeavesNoteOnFailure first("isolated home kept at /tmp/.tmpA");
    const LeavesNoteOnFailure second("second note");
    prints_and_fails();
}

// Notes added while the failure unwinds follow the report, in the order they were added, and
// the failure keeps its own location; a passing test's notes are dropped.
TEST(TestRunner, FailureNotesFollowTheReport) {
    const CompletedTest failed = run_test(entry("notes", fails_leaving_two_notes), captured());
    EXPECT_EQ(failed.output, "step one done\nthread 'notes' failed at " + location_of_last_failure +
                                 ":\nthe file was not written\nsecond note\n"
                                 "isolated home kept at /tmp/.tmpA\n" +
                                 backtrace_note);

    const CompletedTest foreign = run_test(entry("foreign_notes",
                                                 [] {
                                                     const LeavesNoteOnFailure note("kept");
                                                     throw std::runtime_error("disk on fire");
                                                 }),
                                           captured());
    EXPECT_EQ(foreign.output, "thread 'foreign_notes' failed:\ndisk on fire\nkept\n");

    const CompletedTest passed = run_test(entry("passes_with_note",
                                                [] {
                                                    add_failure_note("never shown");
                                                    test_output() << "fine\n";
                                                }),
                                          captured());
    EXPECT_EQ(passed.outcome, TestOutcome::passed);
    EXPECT_EQ(passed.output, "fine\n");
    // The next test starts without the notes of the one before.
    const CompletedTest next = run_test(entry("next", prints_and_fails), captured());
    // This test fails on purpose: notes appear only in the report of a failure, so a passing test
    // could not show a leftover one.
    EXPECT_EQ(next.output.find("never shown"), std::string::npos);
    EXPECT_EQ(next.output.find("second note"), std::string::npos);
}

TEST(TestRunner, FailureIsWrittenEvenWhenTheTestBrokeItsStream) {
    const CompletedTest result = run_test(entry("breaks_stream",
                                                [] {
                                                    // With badbit set the stream drops whatever is
                                                    // inserted, so a report written through it in this
                                                    // state would be lost.
                                                    test_output().setstate(std::ios::badbit);
                                                    fail("late failure");
                                                }),
                                          {});
    EXPECT_NE(result.output.find("late failure\n"), std::string::npos) << result.output;
}

TEST(TestRunner, ExpectedFailureInvertsTheOutcome) {
    // With this flag a failure counts as passed. A test that does not fail gets
    // failed_with_message, an outcome of its own, whose message gives the reason.
    TestAttributes should_fail;
    should_fail.should_fail = true;
    EXPECT_EQ(run_test(entry(
                           "fails", [] { fail("as planned"); }, should_fail),
                       {})
                  .outcome,
              TestOutcome::passed);
    const CompletedTest unmet = run_test(entry(
                                             "passes", [] {}, should_fail),
                                         {});
    EXPECT_EQ(unmet.outcome, TestOutcome::failed_with_message);
    EXPECT_EQ(unmet.message, "test did not fail as expected");
}

testing::ManualClock* test_clock = nullptr;  // the clock the running test moves

// Takes 20 ms by the test's clock.
void takes_twenty_milliseconds() {
    test_clock->advance(std::chrono::milliseconds(20));
}

TEST(TestRunner, EnsureTimeFailsAPassingTestOverItsCriticalTime) {
    testing::ManualClock clock;
    test_clock = &clock;
    RunnerSettings settings;
    settings.clock = &clock;
    settings.ensure_time = TimeLimits{};
    // The second value is the critical time. The test takes exactly 20 ms, so reaching the limit
    // is already enough to fail; at 21 ms the same test passes.
    settings.ensure_time->integration = {std::chrono::milliseconds(1),
                                         std::chrono::milliseconds(20)};
    const CompletedTest judged = run_test(entry("slow", takes_twenty_milliseconds), settings);
    EXPECT_EQ(judged.outcome, TestOutcome::failed_time_limit);
    // Exact equality is possible because the manual clock moves only when the test advances it.
    EXPECT_EQ(judged.exec_time, std::chrono::milliseconds(20));

    // Under the critical time it passes.
    settings.ensure_time->integration.critical = std::chrono::milliseconds(21);
    EXPECT_EQ(run_test(entry("slow", takes_twenty_milliseconds), settings).outcome,
              TestOutcome::passed);

    // Unit tests have their own limits; and without --ensure-time time never fails a test.
    settings.ensure_time->integration.critical = std::chrono::milliseconds(5);
    TestAttributes unit;
    // The integration limit is now 5 ms, which 20 ms would exceed; the unit test passes because it
    // is judged by the default unit limits.
    unit.kind = TestKind::unit;
    EXPECT_EQ(run_test(entry("slow_unit", takes_twenty_milliseconds, unit), settings).outcome,
              TestOutcome::passed);
    // The 5 ms limit would still fail this test, so its passing shows that no limit applies once
    // ensure_time is empty.
    settings.ensure_time.reset();
    EXPECT_EQ(run_test(entry("slow", takes_twenty_milliseconds), settings).outcome,
              TestOutcome::passed);
    // The clock is a local of this test, so the pointer would dangle after it.
    test_clock = nullptr;
}

TEST(TestRunner, TestOutputIsTheTestsOwnStreamOnlyWhileItRuns) {
    // Static, so that a lambda without captures can set it.
    static std::ostream* seen = nullptr;
    EXPECT_EQ(&test_output(), &std::cout);
    run_test(entry("looks", [] { seen = &test_output(); }), {});
    // Only the address is compared; the stream may no longer exist once run_test has returned.
    EXPECT_NE(seen, &std::cout);
    EXPECT_EQ(&test_output(), &std::cout);
}

std::atomic<int> runner_benchmark_calls{0};

TEST(TestRunner, BenchmarkCallsTheFunctionRepeatedly) {
    runner_benchmark_calls = 0;
    TestAttributes benchmark;
    benchmark.type = EntryType::benchmark;
    const CompletedTest measured =
        run_benchmark(entry(
                          "spin",
                          [] {
                              ++runner_benchmark_calls;
                              // Spun, not slept: a sleep under a millisecond may not sleep at
                              // all (MinGW's rounds it down to nothing).
                              const auto until =
                                  std::chrono::steady_clock::now() + std::chrono::microseconds(200);
                              while (std::chrono::steady_clock::now() < until) {
                              }
                          },
                          benchmark),
                      {});
    EXPECT_EQ(measured.outcome, TestOutcome::benchmarked);
    EXPECT_GE(runner_benchmark_calls.load(), 6);  // one probe and at least five batches
    // Each call spins for at least 200 microseconds, which is 200,000 ns, so the median per call
    // cannot be lower.
    EXPECT_GE(measured.bench.median_ns, 200'000u);

    // A failure inside a benchmark is reported like that of a test, with no measurement as its
    // outcome. Only the start of the header is compared, because the location is not recorded
    // here.
    const CompletedTest broken = run_benchmark(entry(
                                                   "broken", [] { fail("no input"); }, benchmark),
                                               {});
    EXPECT_EQ(broken.outcome, TestOutcome::failed);
    EXPECT_NE(broken.output.find("thread 'broken' failed at "), std::string::npos);
}

}  // namespace
}  // namespace harness
