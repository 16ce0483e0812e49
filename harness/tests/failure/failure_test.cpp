/*
 * Checks what a failing assertion throws and how that failure is turned into text. The tests
 * provoke a failure, catch it as a TestFailure and compare its report, its source location or its
 * frames; the rendering tests pass the caught object on to render_failure. Expected texts are
 * compared to the letter, so a change of wording or spacing in a report has to be repeated here.
 * Capture of frames is a switch that stays set between calls, so the test that turns it on also
 * turns it off.
 */
#include "harness/failure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "failure/backtrace.hpp"
#include "failure/failure_rendering.hpp"
#include "platform_expectations.hpp"

namespace harness {
namespace {

TEST(EqualityReport, ThreeLinesWithOrWithoutMessage) {
    // The differing indents, two spaces before "left" and one before "right", line up the colons
    // and so the two values.
    EXPECT_EQ(equality_report("1", "0", std::string("exit code of setup")),
              "assertion `left == right` failed: exit code of setup\n  left: 1\n right: 0");
    // Without a message the ": " separator goes too, not just the text after it.
    EXPECT_EQ(equality_report("a", "b", std::nullopt),
              "assertion `left == right` failed\n  left: a\n right: b");
}

TEST(AssertEq, PassesOnEqualAndFailsWithReportAndCallerLocation) {
    // The operands differ in type, a std::string against a literal, so assert_eq must accept mixed
    // types.
    EXPECT_NO_THROW(assert_eq(std::string("x"), "x"));
    // The offset must lead to the assert_eq call; a line added in between breaks the location
    // check below.
    const unsigned line = __LINE__ + 2;
    try {
        assert_eq(7, 9, "exit code");
        // FAIL() records the error and leaves the test, so a call that returns normally cannot
        // pass unnoticed.
        FAIL() << "assert_eq did not throw";
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.report(),
                  "assertion `left == right` failed: exit code\n  left: 7\n right: 9");
        EXPECT_EQ(std::string(failure.what()), failure.report());
        EXPECT_EQ(failure.where().line(), line);
        // Holds only if the build gives the compiler this relative path; an absolute one would not
        // match.
        EXPECT_EQ(std::string(failure.where().file_name()),
                  "harness/tests/failure/failure_test.cpp");
    }
}

TEST(AssertEq, ShowsBooleansAsWords) {
    try {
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
    const unsigned line = __LINE__ + 2;
    try {
        // With count at 2 the first half is already false, yet the report must quote the whole
        // condition.
        HARNESS_ASSERT(count > 3 && count != 0);
        FAIL() << "HARNESS_ASSERT did not throw";
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.report(), "assertion failed: count > 3 && count != 0");
        EXPECT_EQ(failure.where().line(), line);
    }
}

TEST(FailureRendering, HeaderReportAndBacktraceNote) {
    try {
        fail("home was not created");
    } catch (const TestFailure& failure) {
        // Taken from the failure itself, so the expected text follows when the code moves or a
        // compiler counts columns differently.
        const std::string location = std::string(failure.where().file_name()) + ":" +
                                     std::to_string(failure.where().line()) + ":" +
                                     std::to_string(failure.where().column());
        EXPECT_EQ(render_failure("native_setup", failure, false, "TOOL_TEST_BACKTRACE"),
                  "thread 'native_setup' failed at " + location +
                      ":\nhome was not created\n"
                      "note: run with `TOOL_TEST_BACKTRACE=1` environment variable to display a "
                      "backtrace\n");
        // Asked for without frames (none were captured), a note says so.
        const std::string header =
            "thread 'native_setup' failed at " + location + ":\nhome was not created\n";
        EXPECT_EQ(render_failure("native_setup", failure, true, "TOOL_TEST_BACKTRACE"),
                  header + "note: no backtrace is available on this platform\n");
    }
}

// With capture on, a failure keeps the frames where it was raised and they replace the note.
// The frames name the functions, demangled, as the program exports them (the harness links its
// programs so), the one that raised the failure among them.
TEST(FailureRendering, CapturedFramesReplaceTheNote) {
    set_backtrace_capture(true);
    // Keeps a copy that outlives the handler, so the rendering can happen after capture is off.
    std::optional<TestFailure> caught;
    try {
        fail("home was not created");
    } catch (const TestFailure& failure) {
        caught = failure;
    }
    // Comes before the first ASSERT, which could leave the test early with capture still on.
    set_backtrace_capture(false);
    ASSERT_TRUE(caught.has_value());
    const std::string rendered =
        render_failure("native_setup", *caught, true, "TOOL_TEST_BACKTRACE");
    const std::string report = "home was not created\n";
    const auto frames_at = rendered.find(report + "stack backtrace:\n   0: ");
    if (testing::captures_frames()) {
        ASSERT_FALSE(caught->backtrace().empty());
        EXPECT_NE(frames_at, std::string::npos) << rendered;
    }
    if (testing::names_frames_after_functions()) {
        // Any position will do, since frames of the capturing code may precede the one for fail.
        EXPECT_TRUE(std::any_of(
            caught->backtrace().begin(), caught->backtrace().end(),
            [](const std::string& frame) { return frame.starts_with("harness::fail("); }))
            << rendered;
    }
    // Holds on every platform: a backtrace was asked for, so the hint on how to ask is out of
    // place even without frames.
    EXPECT_EQ(rendered.find("note: run with"), std::string::npos);

    try {
        fail("without capture");
    } catch (const TestFailure& failure) {
        EXPECT_TRUE(failure.backtrace().empty());
    }
}

TEST(FailureRendering, ForeignExceptionShowsItsText) {
    // Only a name and a text are passed in, so the header has no "at" with a location.
    EXPECT_EQ(render_foreign_failure("native_list_empty", "stoi"),
              "thread 'native_list_empty' failed:\nstoi\n");
}

}  // namespace
}  // namespace harness
