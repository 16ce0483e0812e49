// Each step of the vocabulary fails with its report in the exact form.
#include "fixtures/checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/poll_child.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/skrim_executable.hpp"
#include "fixtures/test_home.hpp"
#include "foundation/read_all.hpp"
#include "foundation/utf16.hpp"
#include "harness/failure.hpp"
#include "process/pipe.hpp"

namespace native_skrim {
namespace {

// Turns the outcome of a step into a string, so one EXPECT_EQ covers both the failure and its
// exact wording. Only TestFailure is caught; another exception leaves through here and fails the
// test.
template <class Step>
std::string report_of(Step&& step) {
    try {
        step();
    } catch (const harness::TestFailure& failure) {
        return failure.report();
    }
    return "<passed>";
}

// Builds a finished run without starting a process. A code of nullopt stands for a process that
// has no exit code, such as one ended by a signal; stdout stays empty.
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
    // A missing exit code is shown as -1, and the signal number 9 does not appear in the report.
    EXPECT_EQ(report_of([] { check_exit_code(output_with(std::nullopt, {}, 9), 1, "m"); }),
              "assertion `left == right` failed: m\n  left: -1\n right: 1");
    // Without a message the colon after "failed" goes too.
    EXPECT_EQ(report_of([] { check_exit_code_without_message(output_with(1), 0); }),
              "assertion `left == right` failed\n  left: 1\n right: 0");
    EXPECT_EQ(report_of([] { check_exit_code(output_with(0), 0, "unused"); }), "<passed>");
}

TEST(StreamChecks, AppendTheWholeTextUnchanged) {
    const std::string err = "line one\nSTOPPED:other\n";
    // "STOPPED:" is there but is followed by "other", so the longer needle is not found. The
    // report is the message with the text joined straight on, its final line feed included.
    EXPECT_EQ(report_of([&] { check_contains(err, "STOPPED:all", "should stop, got: "); }),
              "should stop, got: line one\nSTOPPED:other\n");
    EXPECT_EQ(report_of([&] { check_contains(err, "STOPPED:", "unused"); }), "<passed>");
    // The search is case-sensitive: "stopped:" does not match "STOPPED:".
    EXPECT_EQ(report_of([&] { check_contains(err, "stopped:", "case: "); }), "case: " + err);
    EXPECT_EQ(report_of([&] { check_not_contains(err, "one", "no one, got: "); }),
              "no one, got: " + err);
    EXPECT_EQ(report_of([&] { check_contains_either(err, "x", "STOPPED:o", "unused"); }),
              "<passed>");
    EXPECT_EQ(report_of([&] { check_contains_either(err, "x", "y", "either, got: "); }),
              "either, got: " + err);
    // One hit is enough to fail: "x" is absent, but "one" occurs in "line one".
    EXPECT_EQ(report_of([&] { check_contains_neither(err, "x", "one", "neither, got: "); }),
              "neither, got: " + err);
    EXPECT_EQ(report_of([&] { check_contains_neither(err, "x", "y", "unused"); }), "<passed>");
}

TEST(StreamText, ReplacesInvalidBytesBeforeTheSearch) {
    const Output out = output_with(0,
                                   "\xff"
                                   "READY:testid\xc3");
    // Each invalid byte, the stray \xff and the cut-off \xc3 at the end, becomes U+FFFD (EF BF
    // BD), and the valid text between them stays searchable.
    EXPECT_EQ(stderr_text(out),
              "\xEF\xBF\xBD"
              "READY:testid\xEF\xBF\xBD");
    EXPECT_EQ(report_of([&] { check_contains(stderr_text(out), "READY:testid", "unused"); }),
              "<passed>");
}

// A skrim that is not there.
std::string missing_skrim() {
    // The missing directory stands next to the real executable, so the start fails because the
    // path does not exist.
    return (foundation::path_from_utf8(skrim_executable()).parent_path() / "nonexistent-dir" /
            "skrim")
        .string();
}

// The error the system gives for a start of `command`.
std::string start_error_of(const process::Command& command) {
    // The system's wording differs between platforms, so the expected text is taken from a real
    // failed start. The kind is checked too, so that a start failing for another reason does not
    // pass unnoticed.
    try {
        static_cast<void>(command.run());
    } catch (const foundation::SystemError& error) {
        EXPECT_EQ(error.kind(), "NotFound") << error.description();
        return error.description();
    }
    return "<started>";
}

TEST(Run, StartFailureCarriesTheMessageAndTheSystemError) {
    const process::Command missing(missing_skrim());
    const std::string error = start_error_of(missing);
    EXPECT_EQ(report_of([&] { run(missing, "failed to run skrim setup testid"); }),
              "failed to run skrim setup testid: " + error);
    EXPECT_EQ(report_of([&] { run_without_message(missing); }),
              "operation returned an error: " + error);
    // The same failed start that ends a test in run() is swallowed here.
    EXPECT_NO_THROW(cleanup_run(missing));
}

// The write end of a pipe whose reader is gone: no system reads from it.
foundation::OwnedHandle unreadable_pipe() {
    // Only the write end is moved out. The read end closes with the local Pipe when the function
    // returns.
    process::Pipe pipe = process::make_pipe();
    return std::move(pipe.write_end);
}

// A pipe that cannot be read fails the collect with its wait-failure message, not with empty
// output that a stdout check would later misreport.
TEST(Collect, ReadFailureFailsWithTheWaitFailureMessage) {
    std::string read_error;
    {
        // Provokes the same read failure directly to learn its text, which the report below must
        // end with. The inner block closes this handle before the poll is built.
        const foundation::OwnedHandle unreadable = unreadable_pipe();
        std::string bytes;
        const foundation::Result<void> read = foundation::read_all(unreadable.get(), bytes);
        ASSERT_FALSE(read);
        read_error = read.error().description();
    }
    // With its write end closed and nothing written, this pipe gives an immediate end of output,
    // so only the other stream can cause the failure.
    process::Pipe ended = process::make_pipe();
    ended.write_end.close();
    // The child process is real and ends by itself; its streams are replaced by the two prepared
    // ones.
    PollChild poll(
        process::Child(skrim_cmd(".").spawn(), unreadable_pipe(), std::move(ended.read_end)));
    EXPECT_EQ(report_of([&] { collect(poll, "failed to wait for poll"); }),
              "failed to wait for poll: " + read_error);

    // The counterpart that must succeed. The helper lists the descriptors it inherited above 2, so
    // empty output also shows that none of this process's open pipes reached the child.
    PollChild healthy(skrim_cmd(".").arg("extra-handles").spawn());
    EXPECT_EQ(collect(healthy, "unused").stdout_bytes, "");
}

TEST(FileCheck, SeesAnyKindOfEntry) {
    const TestHome home = test_home();
    EXPECT_TRUE(entry_exists(home.path()));
    EXPECT_TRUE(entry_exists(home.path() / ".claude" / "settings.json"));
    // A missing parent directory gives false as well, not an error.
    EXPECT_FALSE(entry_exists(home.path() / "nonexistent" / "entry"));
}

}  // namespace
}  // namespace native_skrim
