// A spool whose files are dated after January 2038, past what a 32-bit time_t holds, as a clock
// set ahead or a restored backup leaves it: every command works on it as on any other. The dates
// are set by touch(1), whatever the tests' own time_t.
#include "posix_fixture.hpp"

namespace skrim_test {
namespace {

using PosixDates = SkrimTest;

TEST_F(PosixDates, ASpoolDatedAfter2038IsSentToListedAndPolled) {
    ASSERT_EQ(skrim({"setup", "later"}).status.code, 0);
    ASSERT_EQ(skrim({"deliver", "later", "first"}, "one\n").status.code, 0);
    // Everything in the data directory: 2040-01-01T00:00:00Z.
    const process::Output dated =
        ended(run(in_shell(process::Command("find").arg(home.kiv().string()),
                           R"("$0" "$@" -exec touch -h -d @2208988800 {} +)")));
    ASSERT_EQ(dated.status.code, 0) << dated.stderr_bytes;

    const process::Output sent = skrim({"deliver", "later", "second"}, "two\n");
    EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    const process::Output listed = skrim({"list"});
    EXPECT_EQ(listed.status.code, 0);
    EXPECT_EQ(listed.stderr_bytes, "ACTIVE:later\n");
    const process::Output polled = skrim({"poll", "later", "--once"});
    EXPECT_EQ(polled.status.code, 0) << polled.stderr_bytes;
    EXPECT_EQ(polled.stdout_bytes, handed_over("first", "one\n") + handed_over("second", "two\n"));
    const process::Output cleaned = skrim({"cleanup-session"});
    EXPECT_EQ(cleaned.status.code, 0) << cleaned.stderr_bytes;
    EXPECT_EQ(cleaned.stderr_bytes, "CLEANED:0\n");
    const process::Output stopped = skrim({"stop", "later"});
    EXPECT_EQ(stopped.status.code, 0) << stopped.stderr_bytes;
    EXPECT_FALSE(std::filesystem::exists(home.perch("later")));
}

}  // namespace
}  // namespace skrim_test
