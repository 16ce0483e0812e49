// Each step of the vocabulary fails with its report in the exact form.
#include "fixtures/checks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/poll_child.hpp"
#include "harness/failure.hpp"

namespace native_skrim {
namespace {

template <class Step>
std::string report_of(Step&& step) {
    try {
        step();
    } catch (const harness::TestFailure& failure) {
        return failure.report();
    }
    return "<passed>";
}

Output output_with(std::optional<int> code, std::string err = {}, int signal = 0) {
    Output out;
    out.status.code = code;
    out.status.signal = signal;
    out.stderr_bytes = std::move(err);
    return out;
}

TEST(ExitCodeCheck, ReportsActualLeftAndExpectedRight) {
    EXPECT_EQ(report_of([] { check_exit_code(output_with(2), 0, "setup should exit 0"); }),
              "assertion `left == right` failed: setup should exit 0\n  left: 2\n right: 0");
    EXPECT_EQ(report_of([] { check_exit_code(output_with(std::nullopt, {}, 9), 1, "m"); }),
              "assertion `left == right` failed: m\n  left: -1\n right: 1");
    EXPECT_EQ(report_of([] { check_exit_code_without_message(output_with(1), 0); }),
              "assertion `left == right` failed\n  left: 1\n right: 0");
    EXPECT_EQ(report_of([] { check_exit_code(output_with(0), 0, "unused"); }), "<passed>");
}

TEST(StreamChecks, AppendTheWholeTextUnchanged) {
    const std::string err = "line one\nSTOPPED:other\n";
    EXPECT_EQ(report_of([&] { check_contains(err, "STOPPED:all", "should stop, got: "); }),
              "should stop, got: line one\nSTOPPED:other\n");
    EXPECT_EQ(report_of([&] { check_contains(err, "STOPPED:", "unused"); }), "<passed>");
    EXPECT_EQ(report_of([&] { check_contains(err, "stopped:", "case: "); }), "case: " + err);
    EXPECT_EQ(report_of([&] { check_not_contains(err, "one", "no one, got: "); }),
              "no one, got: " + err);
    EXPECT_EQ(report_of([&] { check_contains_either(err, "x", "STOPPED:o", "unused"); }),
              "<passed>");
    EXPECT_EQ(report_of([&] { check_contains_either(err, "x", "y", "either, got: "); }),
              "either, got: " + err);
    EXPECT_EQ(report_of([&] { check_contains_neither(err, "x", "one", "neither, got: "); }),
              "neither, got: " + err);
    EXPECT_EQ(report_of([&] { check_contains_neither(err, "x", "y", "unused"); }), "<passed>");
}

TEST(StreamText, ReplacesInvalidBytesBeforeTheSearch) {
    const Output out = output_with(0,
                                   "\xff"
                                   "READY:testid\xc3");
    EXPECT_EQ(stderr_text(out),
              "\xEF\xBF\xBD"
              "READY:testid\xEF\xBF\xBD");
    EXPECT_EQ(report_of([&] { check_contains(stderr_text(out), "READY:testid", "unused"); }),
              "<passed>");
}

TEST(Run, StartFailureCarriesTheMessageAndTheSystemError) {
    const process::Command missing("/nonexistent/dir/skrim");
    EXPECT_EQ(report_of([&] { run(missing, "failed to run skrim setup testid"); }),
              "failed to run skrim setup testid: Os { code: 2, kind: NotFound, message: \"No "
              "such file or directory\" }");
    EXPECT_EQ(report_of([&] { run_without_message(missing); }),
              "operation returned an error: Os { code: 2, kind: NotFound, message: \"No such "
              "file or directory\" }");
    EXPECT_NO_THROW(cleanup_run(missing));
}

// A pipe that cannot be read fails the collect with its wait-failure message, not with empty
// output that a stdout check would later misreport.
TEST(Collect, ReadFailureFailsWithTheWaitFailureMessage) {
    process::Child real = process::Command("/bin/echo").arg("hello via tcp").spawn();
    std::optional<foundation::FileDescriptor> stderr_pipe = real.take_stderr();
    ASSERT_TRUE(stderr_pipe.has_value());
    PollChild poll(process::Child(
        real.pid(), {}, foundation::FileDescriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        std::move(*stderr_pipe)));
    EXPECT_EQ(report_of([&] { collect(poll, "failed to wait for poll"); }),
              "failed to wait for poll: Os { code: 21, kind: IsADirectory, message: \"Is a "
              "directory\" }");
    EXPECT_TRUE(real.wait().success());

    PollChild healthy(process::Command("/bin/echo").arg("hello via tcp").spawn());
    EXPECT_EQ(collect(healthy, "unused").stdout_bytes, "hello via tcp\n");
}

TEST(FileCheck, SeesAnyKindOfEntry) {
    EXPECT_TRUE(entry_exists("/"));
    EXPECT_FALSE(entry_exists("/nonexistent/entry"));
}

}  // namespace
}  // namespace native_skrim
