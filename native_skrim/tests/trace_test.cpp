// The transcript entries, byte for byte.
#include "fixtures/trace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "fixtures/poll_child.hpp"
#include "fixtures/shell_word.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/skrim_executable.hpp"
#include "foundation/temp_dir.hpp"

namespace native_skrim {
namespace {

using std::chrono::microseconds;

process::Output output_of(process::ExitStatus status, std::string out, std::string err) {
    return process::Output{status, std::move(out), std::move(err)};
}

// Plain words pass through bare, so the cases mark both sides of the rule: dashes, slashes and
// dots need no quotes, while a space, a quote, a dollar, a glob or a semicolon puts the whole word
// in single quotes.
TEST(ShellWord, QuotesOnlyWhatAShellWouldReadOtherwise) {
    EXPECT_EQ(shell_word("--setup"), "--setup");
    EXPECT_EQ(shell_word("/tmp/.tmpAb12Cd/.kiv"), "/tmp/.tmpAb12Cd/.kiv");
    // Without the quotes an empty argument would vanish from the command line and shift the ones
    // after it.
    EXPECT_EQ(shell_word(""), "''");
    EXPECT_EQ(shell_word("two words"), "'two words'");
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added,
    // and the quoting opened again.
    EXPECT_EQ(shell_word("it's $HOME"), R"('it'\''s $HOME')");
    EXPECT_EQ(shell_word("a*b;c"), "'a*b;c'");
}

// skrim_executable() is the fixtures' helper in this test program. Exit statuses read as the
// platform writes them (process::ExitStatus::to_string).
std::string skrim_word() {
    return shell_word(skrim_executable());
}

TEST(TraceEntry, RunWithStdinARemovedVariableAndBinaryOutput) {
    const std::string home = "/tmp/.tmpAb12Cd";
    process::Command command = skrim_cmd(home);
    command.arg("deliver").arg("target id").stdin_bytes("hello \"world\"\n");
    command.env_remove("SKRIM_SESSION_ID");
    // The explicit length is needed because the text starts with a NUL, where a plain C string
    // would end: 00, ff, fe, 1b and the three characters "[0m" make 7 bytes.
    const process::Output output =
        output_of(process::ExitStatus{1, 0, false}, std::string("\x00\xff\xfe\x1b[0m", 7),
                  "NO_PERCH:target id\n");
    EXPECT_EQ(home_entry(home), "[trace] home=/tmp/.tmpAb12Cd\n");
    // The removal is asked for last but printed first, since env takes its options before
    // assignments. 3250 microseconds are 3.25 ms, shown with one decimal as 3.2, so rounding
    // halves up would fail here.
    EXPECT_EQ(run_entry(command, output, microseconds(3250)),
              "[trace] $ env -u SKRIM_SESSION_ID HOME=\"$home\" USERPROFILE=\"$home\" "
              "KIV_HOME=\"$home/.kiv\" " +
                  skrim_word() +
                  " deliver 'target id'\n"
                  "  stdin 14 bytes: \"hello \\\"world\\\"\\n\"\n"
                  "  " +
                  output.status.to_string() +
                  " after 3.2 ms\n"
                  "  stdout 7 bytes: \"\\x00\\xff\\xfe\\x1b[0m\"\n"
                  "  stderr 19 bytes: \"NO_PERCH:target id\\n\"\n");
}

// With no variable removed, the line needs no env word: the assignments stand directly before the
// program.
TEST(TraceEntry, RunKilledByASignalWithoutStdin) {
    const process::Command command = skrim_cmd("/tmp/.tmpAb12Cd").arg("stop").arg("--all");
    const process::Output output =
        output_of(process::ExitStatus{std::nullopt, 9, false}, "", "STOPPED:all\n");
    EXPECT_EQ(run_entry(command, output, std::chrono::milliseconds(1503)),
              "[trace] $ HOME=\"$home\" USERPROFILE=\"$home\" KIV_HOME=\"$home/.kiv\" " +
                  skrim_word() +
                  " stop --all\n"
                  "  stdin: none, ends at once\n"
                  "  " +
                  output.status.to_string() +
                  " after 1503.0 ms\n"
                  "  stdout 0 bytes: \"\"\n"
                  "  stderr 12 bytes: \"STOPPED:all\\n\"\n");
}

TEST(TraceEntry, RunThatCouldNotStart) {
    // A bare Command has no environment changes, so the line starts at the program, which is
    // quoted for its space.
    const process::Command command = process::Command("/no such/skrim").arg("setup");
    // No output exists here, so the failure takes the place of the status and both output lines;
    // 80 microseconds round up to 0.1 ms.
    EXPECT_EQ(run_error_entry(command, foundation::SystemError(2), microseconds(80)),
              "[trace] $ '/no such/skrim' setup\n"
              "  stdin: none, ends at once\n"
              "  failed: " +
                  foundation::SystemError(2).description() + " after 0.1 ms\n");
}

TEST(TraceEntry, StreamsAreCutAfter4KiBWithTheirFullSize) {
    const std::string exactly(4096, 'a');
    EXPECT_EQ(stream_line("stdout", exactly), "  stdout 4096 bytes: \"" + exactly + "\"\n");
    // Three bytes over the limit: the size given is the full 4099, while the text stops at 4096.
    EXPECT_EQ(stream_line("stderr", exactly + "bc\n"),
              "  stderr 4099 bytes, the first 4096: \"" + exactly + "\"\n");
    // The cut counts bytes before escaping.
    std::string shown;
    // Each newline is shown as two characters, so 4096 bytes become 8192; a cut made after
    // escaping would show only 2048 of them.
    for (int i = 0; i < 4096; ++i) {
        shown += "\\n";
    }
    EXPECT_EQ(stream_line("stdin", std::string(10000, '\n')),
              "  stdin 10000 bytes, the first 4096: \"" + shown + "\"\n");
    EXPECT_EQ(stream_line("stdout", "x"), "  stdout 1 byte: \"x\"\n");
}

// A run started while a poll child's pipes are open and read by its readers, its stdout taken by
// the test or not (with NATIVE_SKRIM_TRACE=1 too), holds only its standard streams.
TEST(Descriptors, ARunInheritsNoneOfAPollChildsPipes) {
    for (const PollStdout reading :
         {PollStdout::read_by_the_poll_child, PollStdout::taken_by_the_test}) {
        // Declared before the poll child, so it is destroyed after it and the child never outlasts
        // its home.
        const foundation::TempDir home = foundation::TempDir::create();
        PollChild poll = start_poll_child(home.path(), {"--once"}, "poll should start", reading);
        // Held in a variable until the end of the round, because dropping the handle would close
        // the pipe before the run that must not inherit it.
        const std::optional<foundation::OwnedHandle> taken = poll.take_stdout();
        EXPECT_EQ(taken.has_value(), reading == PollStdout::taken_by_the_test);
        const process::Output listing = skrim_cmd(home.path()).arg("extra-handles").run();
        EXPECT_EQ(listing.stdout_bytes, "");
        // An empty listing alone could also come from a helper that failed before printing.
        EXPECT_TRUE(listing.status.success());
        // Collected only after the run, so that the poll's pipes are still open while the run
        // starts.
        collect(poll, "poll should end");
    }
}

}  // namespace
}  // namespace native_skrim
