// Listing perches and recovering a session.
#include "fixtures/checks.hpp"
#include "fixtures/make_perch.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/test_home.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {

// An empty list is a success, not an error: exit 0, nothing on stdout, and the hint on stderr.
// Keeping stdout empty matters to a caller that reads the list from there.
NATIVE_SKRIM_SCENARIO(native_list_empty) {
    const TestHome home = test_home();

    const Output out = run(skrim_cmd(home.path()).arg("list"), "failed to run skrim list");
    check_exit_code(out, 0, "list empty should exit 0");
    if (!out.stdout_bytes.empty()) {
        harness::fail("list empty stdout should be empty");
    }
    check_contains(stderr_text(out), "No online listeners. Pass --all to include offline.",
                   "list_empty stderr should contain the LIST-05 hint, got: ");
}

NATIVE_SKRIM_SCENARIO(native_list_one_default_terse) {
    const TestHome home = test_home();
    make_perch(home.path(), "listone");

    const Output out = run(skrim_cmd(home.path()).arg("list"), "failed to run skrim list");
    check_exit_code(out, 0, "list should exit 0");
    // The listing's lines are read from stderr; one copy serves the three checks that follow.
    const std::string err = stderr_text(out);
    check_contains(err, "ACTIVE:listone", "default list should contain 'ACTIVE:listone', got: ");
    check_not_contains(err, "pending=", "default list must NOT contain 'pending=', got: ");
    // The quotes belong to the searched text: it is the key as it stands in a perch's JSON record,
    // so finding it would mean the record was printed.
    check_not_contains(
        err, "\"skrim_id\"",
        "default list must NOT contain info.json dump signature '\"skrim_id\"', got: ");
}

// Counterpart of the terse case: the same kind of perch, but the two details that must be absent
// there must be present here.
NATIVE_SKRIM_SCENARIO(native_list_one_verbose_full) {
    const TestHome home = test_home();
    make_perch(home.path(), "listvb");

    const Output out = run(skrim_cmd(home.path()).arg("list").arg("--verbose"),
                           "failed to run skrim list --verbose");
    check_exit_code(out, 0, "list --verbose should exit 0");
    const std::string err = stderr_text(out);
    check_contains(err, "ACTIVE:listvb", "verbose list should contain 'ACTIVE:listvb', got: ");
    // Zero because the scenario sends nothing to the perch before listing it.
    check_contains(err, "pending=0", "verbose list should contain 'pending=0', got: ");
    check_contains(err, "\"skrim_id\"",
                   "verbose list should contain info.json dump key '\"skrim_id\"', got: ");
}

// With no perch to recover the command must still exit 0; its output is left unchecked.
NATIVE_SKRIM_SCENARIO(native_session_resume_empty) {
    const TestHome home = test_home();

    const Output out =
        run(skrim_cmd(home.path()).arg("session-resume"), "failed to run skrim session-resume");
    check_exit_code(out, 0, "session-resume empty should exit 0");
}

NATIVE_SKRIM_SCENARIO(native_cleanup_session_empty) {
    const TestHome home = test_home();

    const Output out =
        run(skrim_cmd(home.path()).arg("cleanup-session"), "failed to run skrim cleanup-session");
    check_exit_code(out, 0, "cleanup-session empty should exit 0");
}

// Two perches are written by hand, sharing one pid. They differ in id, where the worker has the
// suffix -w1, and in state, "listener" against "working"; the scenario does not tell which of the
// two makes skrim skip the worker.
NATIVE_SKRIM_SCENARIO(native_session_resume_skip_worker) {
    const TestHome home = test_home();
    constexpr long absent_pid = 999999;
    write_perch(home.path(), "testbird", perch_record("testbird", absent_pid, "listener"));
    write_perch(home.path(), "testbird-w1", perch_record("testbird-w1", absent_pid, "working"));

    const Output out = run(skrim_cmd(home.path()).arg("session-resume").stdin_bytes(""),
                           "failed to run skrim session-resume");
    // Unlike the list scenarios, this one reads stdout.
    const std::string text = stdout_text(out);
    check_contains(text, "testbird",
                   "session-resume should include normal perch 'testbird', got: ");
    // Needed along with the check above: "testbird" is also the start of "testbird-w1", so output
    // naming only the worker would pass the first check. Together they require the normal perch
    // and rule out the worker.
    check_not_contains(text, "testbird-w1",
                       "session-resume should NOT include worker perch 'testbird-w1', got: ");
}

}  // namespace native_skrim
