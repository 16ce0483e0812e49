// skrim run from another pid namespace (a container, a sandbox started with --unshare-pid): pids
// there name other processes, or none, and the same pid is handed out again and again.

#include <unistd.h>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

class PidNamespace : public SkrimTest {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "a new pid namespace needs root";
        }
        Invocation probe{
            "/usr/bin/unshare", {"--pid", "--fork", "--mount-proc", "/bin/true"}, {}, {}, {}};
        if (run(probe, 10s).exit_code != 0) {
            GTEST_SKIP() << "unshare cannot make a pid namespace here";
        }
    }

    // skrim as the first process (pid 1) of a pid namespace of its own.
    Finished in_new_namespace(std::vector<std::string> args, std::string stdin_bytes = {}) {
        Invocation invocation = home.skrim(std::move(args), std::move(stdin_bytes));
        invocation.args.insert(invocation.args.begin(),
                               {"--pid", "--fork", "--mount-proc", invocation.program});
        invocation.program = "/usr/bin/unshare";
        Finished finished = run(invocation, 20s);
        EXPECT_FALSE(finished.timed_out) << finished.err;
        return finished;
    }
};

TEST_F(PidNamespace, AnOwnerThatCannotBeSeenFromHereIsNeverTakenForGone) {
    // Owned by this test process, alive, but out of sight from inside the new namespace.
    ASSERT_EQ(skrim({"setup", "hub"}).exit_code, 0);
    if (!std::filesystem::exists(home.perch("hub") / "owner-pid-namespace")) {
        GTEST_SKIP() << "this skrim is built without Linux's calls: it knows no pid namespaces";
    }
    ASSERT_EQ(skrim({"deliver", "hub", "peer"}, "keep me\n").exit_code, 0);

    EXPECT_EQ(in_new_namespace({"list"}).err, "ACTIVE:hub\n");
    Finished cleaned = in_new_namespace({"cleanup-session"});
    EXPECT_EQ(cleaned.err, "CLEANED:0\n");
    ASSERT_EQ(inbox("hub").size(), 1u);
    EXPECT_EQ(skrim({"poll", "hub", "--once"}).out, handed_over("peer", "keep me\n"));
}

TEST_F(PidNamespace, ASenderWhosePidWasUsedBeforeFindsFreeNames) {
    ASSERT_EQ(skrim({"setup", "hub"}).exit_code, 0);
    // What a killed sender and a killed setup of pid 1 left behind, within the hour that spares
    // them.
    home.write_file(home.perch("hub") / ".incoming-1-0", "half a message");
    home.write_file(home.perch("hub") / ".info.json.1-0.tmp", "half a record");
    home.write_file(home.perch("hub") / ".owner-pid-namespace.1-0.tmp", "half a name");

    Finished sent = in_new_namespace({"deliver", "hub", "peer"}, "first\n");
    EXPECT_EQ(sent.exit_code, 0) << sent.err;
    Finished again = in_new_namespace({"deliver", "hub", "peer"}, "second\n");
    EXPECT_EQ(again.exit_code, 0) << again.err;
    Finished setup = in_new_namespace({"setup", "hub"});
    EXPECT_EQ(setup.exit_code, 0) << setup.err;
    EXPECT_EQ(skrim({"poll", "hub", "--once"}).out,
              handed_over("peer", "first\n") + handed_over("peer", "second\n"));
}

}  // namespace
}  // namespace skrim_test
