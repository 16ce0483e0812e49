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
        process::Command probe("/usr/bin/unshare");
        probe.arg("--pid").arg("--fork").arg("--mount-proc").arg("/bin/true");
        if (run(probe, 10s).output.status.code != 0) {
            GTEST_SKIP() << "unshare cannot make a pid namespace here";
        }
    }

    // skrim as the first process (pid 1) of a pid namespace of its own.
    process::Output in_new_namespace(const std::vector<std::string>& args,
                                     std::string stdin_bytes = {}) {
        return ended(run(run_through(home.skrim(args, std::move(stdin_bytes)), "/usr/bin/unshare",
                                     {"--pid", "--fork", "--mount-proc"}),
                         20s));
    }
};

TEST_F(PidNamespace, AnOwnerThatCannotBeSeenFromHereIsNeverTakenForGone) {
    // Owned by this test process, alive, but out of sight from inside the new namespace.
    ASSERT_EQ(skrim({"setup", "hub"}).status.code, 0);
    if (!std::filesystem::exists(home.perch("hub") / "owner-pid-namespace")) {
        GTEST_SKIP() << "this skrim is built without Linux's calls: it knows no pid namespaces";
    }
    ASSERT_EQ(skrim({"deliver", "hub", "peer"}, "keep me\n").status.code, 0);

    EXPECT_EQ(in_new_namespace({"list"}).stderr_bytes, "ACTIVE:hub\n");
    process::Output cleaned = in_new_namespace({"cleanup-session"});
    EXPECT_EQ(cleaned.stderr_bytes, "CLEANED:0\n");
    ASSERT_EQ(inbox("hub").size(), 1u);
    EXPECT_EQ(skrim({"poll", "hub", "--once"}).stdout_bytes, handed_over("peer", "keep me\n"));
}

TEST_F(PidNamespace, ASenderWhosePidWasUsedBeforeFindsFreeNames) {
    ASSERT_EQ(skrim({"setup", "hub"}).status.code, 0);
    // What a killed sender and a killed setup of pid 1 left behind, within the hour that spares
    // them.
    home.write_file(home.perch("hub") / ".incoming-1-0", "half a message");
    home.write_file(home.perch("hub") / ".info.json.1-0.tmp", "half a record");
    home.write_file(home.perch("hub") / ".owner-pid-namespace.1-0.tmp", "half a name");

    process::Output sent = in_new_namespace({"deliver", "hub", "peer"}, "first\n");
    EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    process::Output again = in_new_namespace({"deliver", "hub", "peer"}, "second\n");
    EXPECT_EQ(again.status.code, 0) << again.stderr_bytes;
    process::Output setup = in_new_namespace({"setup", "hub"});
    EXPECT_EQ(setup.status.code, 0) << setup.stderr_bytes;
    EXPECT_EQ(skrim({"poll", "hub", "--once"}).stdout_bytes,
              handed_over("peer", "first\n") + handed_over("peer", "second\n"));
}

}  // namespace
}  // namespace skrim_test
