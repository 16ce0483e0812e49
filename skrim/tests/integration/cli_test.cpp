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
        Finished usage = skrim(args, "body\n");
        std::string line;
        for (const auto& arg : args) {
            line += arg + " ";
        }
        EXPECT_EQ(usage.exit_code, 2) << line;
        EXPECT_TRUE(contains(usage.err, "Usage:")) << line << ": " << usage.err;
        EXPECT_EQ(usage.out, "") << line;
    }
    EXPECT_EQ(list_dir(home.path()), (std::vector<std::string>{".claude"}));
}

TEST_F(Cli, HelpAndVersionGoToStdout) {
    Finished help = skrim({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(contains(help.out, "Usage:")) << help.out;
    EXPECT_TRUE(contains(help.out, "session-resume")) << help.out;
    EXPECT_EQ(help.err, "");

    Finished poll_help = skrim({"poll", "--help"});
    EXPECT_EQ(poll_help.exit_code, 0);
    EXPECT_TRUE(contains(poll_help.out, "skrim poll")) << poll_help.out;
    EXPECT_TRUE(contains(poll_help.out, "--once")) << poll_help.out;

    Finished version = skrim({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_TRUE(version.out.rfind("skrim ", 0) == 0) << version.out;
    EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace skrim_test
