/*
 * Follows a failed check from its report text to the printed message. equality_report supplies the
 * wording, assert_eq, HARNESS_ASSERT and fail throw it inside a TestFailure with the caller's
 * location, and render_failure adds the header and the backtrace note. Where assert_eq or
 * HARNESS_ASSERT must throw, a FAIL() straight after the call catches the case where it returns
 * instead.
 */
#include "harness/failure.hpp"

#include <gtest/gtest.h>

#include <string>

#include "backtrace.hpp"
#include "failure_rendering.hpp"

namespace harness {
namespace {

TEST(EqualityReport, ThreeLinesWithOrWithoutMessage) {
    EXPECT_EQ(equality_report("1", "0", std::string("exit code of setup")),
              "assertion `left == right` failed: exit code of setup\n  left: 1\n right: 0");
    // With std::nullopt the colon goes away together with the message, so the first line ends at
    // "failed".
    EXPECT_EQ(equality_report("a", "b", std::nullopt),
              "assertion `left == right` failed\n  left: a\n right: b");
}

TEST(AssertEq, PassesOnEqualAndFailsWithReportAndCallerLocation) {
    EXPECT_NO_THROW(assert_eq(std::string("x"), "x"));
    // The failing call must stay exactly two lines below this one, with `try {` between them.
    // Inserting even a comment there makes the location check fail.
    const unsigned line = __LINE__ + 2;
    try {
        assert_eq(7, 9, "exit code");
        FAIL() << "assert_eq did not throw";
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.report(),
                  "assertion `left == right` failed: exit code\n  left: 7\n right: 9");
        EXPECT_EQ(std::string(failure.what()), failure.report());
        EXPECT_EQ(failure.where().line(), line);
        EXPECT_EQ(std::string(failure.where().file_name()), "harness/tests/failure_test.cpp");
    }
}

TEST(AssertEq, ShowsBooleansAsWords) {
    try {
        // Booleans need a case of their own because a stream prints them as 1 and 0 by default.
        assert_eq(true, false);
        FAIL() << "assert_eq did not throw";
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.report(),
                  "assertion `left == right` failed\n  left: true\n right: false");
    }
}

TEST(HarnessAssert, ReportsTheConditionsSourceText) {
    const int count = 2;
    EXPECT_NO_THROW(HARNESS_ASSERT(count == 2));
    // Counts down to the HARNESS_ASSERT call in the same way, so these lines must stay together
    // too.
    const unsigned line = __LINE__ + 2;
    try {
        HARNESS_ASSERT(count > 3 && count != 0);
        FAIL() << "HARNESS_ASSERT did not throw";
    } catch (const TestFailure& failure) {
        // The report quotes the whole condition as written, although with count at 2 the left half
        // alone already decides it.
        EXPECT_EQ(failure.report(), "assertion failed: count > 3 && count != 0");
        EXPECT_EQ(failure.where().line(), line);
    }
}

TEST(FailureRendering, HeaderReportAndBacktraceNote) {
    try {
        fail("home was not created");
    } catch (const TestFailure& failure) {
        // Taken from the failure itself, so the test doesn't depend on where the fail call stands
        // or on how a compiler counts columns.
        const std::string location = std::string(failure.where().file_name()) + ":" +
                                     std::to_string(failure.where().line()) + ":" +
                                     std::to_string(failure.where().column());
        EXPECT_EQ(render_failure("native_setup", failure, false),
                  "thread 'native_setup' failed at " + location +
                      ":\nhome was not created\n"
                      "note: run with `SKRIM_TEST_BACKTRACE=1` environment variable to display a "
                      "backtrace\n");
        // Asked for, the frames replace the note. They are captured only when this process
        // itself runs with SKRIM_TEST_BACKTRACE set.
        const std::string with_frames = render_failure("native_setup", failure, true);
        const std::string header =
            "thread 'native_setup' failed at " + location + ":\nhome was not created\n";
        if (backtrace_requested()) {
            // rfind with position 0 can match only at the start, which makes this a prefix check;
            // the frames after "0: " differ from build to build.
            EXPECT_EQ(with_frames.rfind(header + "stack backtrace:\n   0: ", 0), 0u) << with_frames;
        } else {
            EXPECT_EQ(with_frames, header + "note: no backtrace is available on this platform\n");
        }
    }
}

// An exception that isn't a TestFailure is passed as plain text without a location, so the header
// ends right after "failed".
TEST(FailureRendering, ForeignExceptionShowsItsText) {
    EXPECT_EQ(render_foreign_failure("native_list_empty", "stoi"),
              "thread 'native_list_empty' failed:\nstoi\n");
}

}  // namespace
}  // namespace harness
