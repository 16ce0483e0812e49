/*
 * Runs the skrim program with command lines that it must refuse or answer with help, and checks
 * exit status, stdout and stderr. Refused lines exit with 2, keep stdout empty and explain
 * themselves on stderr; help and version exit with 0 and print on stdout. Two of the tests then
 * list the home directory, to show that a refusal happens before any data directory is made.
 */
#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using Cli = SkrimTest;

TEST_F(Cli, MalformedCommandLinesAreUsageErrors) {
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"bogus"},
        {"setup"},
        {"setup", "a", "b"},
        {"stop"},
        {"stop", "a", "--all"},
        {"deliver"},
        {"deliver", "a", "b", "c"},
        {"send", "a", "--soon"},
        {"reply"},
        {"poll"},
        {"poll", "a", "--bogus"},
        {"list", "extra"},
        {"session-resume", "extra"},
        {"live"},
        {"live", "bogus"},
        {"live", "signoff"},
        {"live", "signoff", "yes"},
        {"--bogus"},
    };
    for (const auto& args : lines) {
        process::Output usage = skrim(args, "body\n");
        std::string line;
        for (const auto& arg : args) {
            // The joined words only label a failure; the command without arguments gives an empty
            // label.
            line += arg + " ";
        }
        EXPECT_EQ(usage.status.code, 2) << line;
        EXPECT_TRUE(contains(usage.stderr_bytes, "Usage:")) << line << ": " << usage.stderr_bytes;
        // Poll hands messages over on stdout, so error text there could be read as a message.
        EXPECT_EQ(usage.stdout_bytes, "") << line;
    }
    // One look after the loop covers the whole table: a data directory made by one of the lines
    // would show up beside .claude.
    EXPECT_EQ(list_dir(home.path()), (std::vector<std::string>{".claude"}));
}

// The first line of a usage error names what was wrong: the word the parser could place nowhere
// says more than the missing command or argument it would otherwise report first.
TEST_F(Cli, AUsageErrorSaysWhatWasWrongOnItsFirstLine) {
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    };
    // Several lines are wrong in two ways: "poll -x" also lacks its id, yet the option is what
    // gets named. The word with a newline must come back with \x0a in its place, or READY:x would
    // start a line of its own and look like a status report.
    const std::vector<Case> cases = {
        {{"bogus"}, "skrim: unknown command 'bogus' (see 'skrim --help')"},
        {{"--bogus"}, "skrim: unknown option '--bogus'"},
        {{"live", "bogus"}, "skrim: unknown command 'bogus' (see 'skrim live --help')"},
        {{"setup", "--bogus"}, "skrim: unknown option '--bogus'"},
        {{"poll", "-x"}, "skrim: unknown option '-x'"},
        {{"bogus\nREADY:x"}, "skrim: unknown command 'bogus\\x0aREADY:x' (see 'skrim --help')"},
        {{"send", "a", "b", "c"}, "skrim: The following argument was not expected: c"},
        {{"send"}, "skrim: TARGET is required"},
        {{"reply"}, "skrim: TARGET is required"},
        {{"live", "signoff"}, "skrim: FLAG is required"},
        {{"stop"}, "skrim: ID or --all is required"},
        {{"stop", "a", "--all"}, "skrim: ID excludes --all"},
        {{}, "skrim: A subcommand is required"},
        {{"live"}, "skrim: A subcommand is required"},
    };
    for (const Case& usage_case : cases) {
        process::Output usage = skrim(usage_case.args, "body\n");
        EXPECT_EQ(usage.status.code, 2) << usage_case.first_line;
        // Compares the whole first line, so extra words fail too. Without a newline, find gives
        // npos and substr returns all of stderr.
        EXPECT_EQ(usage.stderr_bytes.substr(0, usage.stderr_bytes.find('\n')),
                  usage_case.first_line)
            << usage.stderr_bytes;
    }
}

// After "--" a word is taken as an id; one that begins with '-' would read as an option wherever
// it is passed on, so it is refused like any other invalid id, before anything is made.
TEST_F(Cli, AnIdThatBeginsWithADashIsRefusedAndNothingIsMade) {
    // In the poll line "--once" is still an option, while "--all" after the separator is an id.
    const std::vector<std::vector<std::string>> lines = {
        {"setup", "--", "-abc"},
        {"poll", "--once", "--", "--all"},
        {"send", "--", "-abc", "me"},
        {"reboot", "--", "-"},
    };
    for (const auto& args : lines) {
        process::Output refused = skrim(args, "body\n");
        EXPECT_EQ(refused.status.code, 2) << args.back();
        // Usage errors exit with 2 as well; the word "invalid" shows that the id itself was
        // refused.
        EXPECT_TRUE(contains(refused.stderr_bytes, "invalid")) << refused.stderr_bytes;
        EXPECT_EQ(refused.stdout_bytes, "") << args.back();
    }
    EXPECT_EQ(list_dir(home.path()), (std::vector<std::string>{".claude"}));
}

TEST_F(Cli, HelpAndVersionGoToStdout) {
    process::Output help = skrim({"--help"});
    EXPECT_EQ(help.status.code, 0);
    EXPECT_TRUE(contains(help.stdout_bytes, "Usage:")) << help.stdout_bytes;
    EXPECT_TRUE(contains(help.stdout_bytes, "session-resume")) << help.stdout_bytes;
    EXPECT_EQ(help.stderr_bytes, "");

    // Poll without an id is a usage error, but asking for its help must not require one.
    process::Output poll_help = skrim({"poll", "--help"});
    EXPECT_EQ(poll_help.status.code, 0);
    EXPECT_TRUE(contains(poll_help.stdout_bytes, "skrim poll")) << poll_help.stdout_bytes;
    EXPECT_TRUE(contains(poll_help.stdout_bytes, "--once")) << poll_help.stdout_bytes;

    process::Output version = skrim({"--version"});
    EXPECT_EQ(version.status.code, 0);
    // rfind with position 0 tests for a prefix, so the version number is left open.
    EXPECT_TRUE(version.stdout_bytes.rfind("skrim ", 0) == 0) << version.stdout_bytes;
    EXPECT_EQ(version.stderr_bytes, "");
}

}  // namespace
}  // namespace skrim_test
