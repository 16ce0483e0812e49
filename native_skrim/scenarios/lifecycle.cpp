// Setting up and stopping perches.
#include "fixtures/checks.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/test_home.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {

// Checks the setup from both sides: what it reports on stderr and what it leaves on disk.
NATIVE_SKRIM_SCENARIO(native_setup) {
    const TestHome home = test_home();

    const Output out =
        run(skrim_cmd(home.path()).arg("setup").arg("testid"), "failed to run skrim setup testid");
    check_exit_code(out, 0, "setup should exit 0");
    check_contains(stderr_text(out), "READY:testid",
                   "setup stderr should contain 'READY:testid', got: ");
    // The path is the one `test_homes::perch_dir` gives for testid, with the ready file in it; a
    // change to that layout has to be made here too.
    HARNESS_ASSERT(entry_exists(home.path() / ".kiv/skrimery/testid/ready"));
}

// Stopping an id that was never set up is still reported as STOPPED. The exit code is not checked,
// so this scenario does not pin it down.
NATIVE_SKRIM_SCENARIO(native_stop_nonexistent) {
    const TestHome home = test_home();

    const Output out = run(skrim_cmd(home.path()).arg("stop").arg("nosuchid"),
                           "failed to run skrim stop nosuchid");
    check_contains(stderr_text(out), "STOPPED:nosuchid",
                   "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

// Runs in a home where no perch was set up, so `--all` must succeed with nothing to stop. The
// report carries the word "all" in the place of an id.
NATIVE_SKRIM_SCENARIO(native_stop_all) {
    const TestHome home = test_home();

    const Output out =
        run(skrim_cmd(home.path()).arg("stop").arg("--all"), "failed to run skrim stop --all");
    check_exit_code(out, 0, "stop --all should exit 0");
    check_contains(stderr_text(out), "STOPPED:all",
                   "stop_all stderr should contain 'STOPPED:all', got: ");
}

}  // namespace native_skrim
