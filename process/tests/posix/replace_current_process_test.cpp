// A helper child sets signal handling of its own and then replaces itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "posix/signal_state.hpp"
#include "process/command.hpp"

namespace {

// The handling the helper sets for itself before it replaces itself (replacing_child.cpp).
const std::string helpers_signal_state = signal_state_text({SIGINT, SIGPIPE}, {SIGUSR2, SIGTERM});

struct Replacement {
    const char* name;
    std::vector<std::string> program_and_args;
    int code;
    std::string stdout_bytes;
    const char* stderr_bytes;
};

class ReplaceCurrentProcess : public ::testing::TestWithParam<Replacement> {};

// The helper is run as a child because a successful replacement would otherwise wipe out the test
// process itself. Its outputs tell the two ends apart: the new image's own output, or the helper's
// signal state on stdout and the error on stderr.
TEST_P(ReplaceCurrentProcess, RunsTheNewImageOrReportsWhyNot) {
    const Replacement& c = GetParam();
    process::Command command(PROCESS_REPLACING_CHILD);
    for (const std::string& arg : c.program_and_args) {
        command.arg(arg);
    }
    process::Output output = command.run();
    EXPECT_EQ(output.status.code, c.code) << output.stderr_bytes;
    EXPECT_EQ(output.stdout_bytes, c.stdout_bytes);
    EXPECT_EQ(output.stderr_bytes, c.stderr_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceCurrentProcess,
    ::testing::Values(
        // The ignored and blocked signals of the old image do not reach the new one.
        Replacement{"StartsWithDefaultSignalHandling",
                    {PROCESS_TEST_CHILD, "signal-state"},
                    0,
                    "ignored:\nblocked:\n",
                    ""},
        Replacement{"PassesTheArgumentsWhole",
                    {PROCESS_TEST_CHILD, "write", "two words", "and\nlines"},
                    0,
                    "two words",
                    "and\nlines"},
        Replacement{"SearchesPathForANameWithoutSlash",
                    {"sh", "-c", "printf '%s|%s' \"$0\" \"$1\"", "zero", "one"},
                    0,
                    "zero|one",
                    ""},
        // A failure leaves the caller running with the signal handling it had.
        Replacement{"NameFoundNowhereInPath",
                    {"no-such-program-anywhere"},
                    3,
                    helpers_signal_state,
                    R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        Replacement{"MissingProgramThrowsAndRestoresSignalHandling",
                    {"/nonexistent/program"},
                    3,
                    helpers_signal_state,
                    R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        Replacement{"NonExecutableFileThrows",
                    {"/dev/null"},
                    3,
                    helpers_signal_state,
                    R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"}),
    [](const ::testing::TestParamInfo<Replacement>& info) { return info.param.name; });

// A file the system cannot execute fails as it fails to spawn, found by path or in PATH:
// no shell runs it instead.
TEST(ReplaceCurrentProcessScript, WithoutInterpreterLineIsNotRunByAShell) {
    foundation::TempDir dir = foundation::TempDir::create();
    const std::filesystem::path script = dir.path() / "script";
    foundation::write_file(script, "echo ran by a shell\n");
    ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
    for (const std::string& program : {script.string(), std::string("script")}) {
        process::Output output = process::Command(PROCESS_REPLACING_CHILD)
                                     .arg(program)
                                     .env("PATH", "/nonexistent:" + dir.path().string())
                                     .run();
        EXPECT_EQ(output.status.code, 3) << program;
        EXPECT_EQ(output.stdout_bytes, helpers_signal_state) << program;
        EXPECT_EQ(output.stderr_bytes,
                  R"(Os { code: 8, kind: Uncategorized, message: "Exec format error" })")
            << program;
    }
}

}  // namespace
