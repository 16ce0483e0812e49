// Delivering messages to perches and replying to them.
#include "fixtures/checks.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/test_home.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {

// The perch is set up first because a deliver to an id without one exits 1, as the next scenario
// shows. The sender, senderid, gets no setup: only the receiver needs a perch here. The
// confirmation is looked for on stderr, and it names the receiver.
NATIVE_SKRIM_SCENARIO(native_deliver) {
    const TestHome home = test_home();

    run(skrim_cmd(home.path()).arg("setup").arg("recvr"), "setup recvr failed");

    const Output out = run(skrim_cmd(home.path())
                               .arg("deliver")
                               .arg("recvr")
                               .arg("senderid")
                               .stdin_bytes("hello world\n"),
                           "deliver failed");
    check_exit_code(out, 0, "deliver should exit 0");
    check_contains(stderr_text(out), "SENT:recvr",
                   "deliver stderr should contain 'SENT:recvr', got: ");

    // Stops the perch that the setup above made; this comes after the checks, so they see the
    // deliver's result alone.
    cleanup_run(skrim_cmd(home.path()).arg("stop").arg("recvr"));
}

// No setup runs in this fresh home, so the id has no perch. `run` hands back a nonzero exit like
// any other, which is why the code is checked separately.
NATIVE_SKRIM_SCENARIO(native_deliver_no_target) {
    const TestHome home = test_home();

    const Output out = run(
        skrim_cmd(home.path()).arg("deliver").arg("nosuchid").arg("fromid").stdin_bytes("msg\n"),
        "deliver_no_target failed");
    check_exit_code(out, 1, "deliver to nonexistent should exit 1");
    check_contains(stderr_text(out), "NO_PERCH:nosuchid",
                   "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

// The two ids swap places between the commands: `deliver replier target` puts a message from
// target into replier's perch, and `reply target replier` answers target in replier's name.
// Swapping them in one command only would break the pairing.
NATIVE_SKRIM_SCENARIO(native_reply) {
    const TestHome home = test_home();

    run_without_message(skrim_cmd(home.path()).arg("setup").arg("replier"));
    run_without_message(skrim_cmd(home.path()).arg("setup").arg("target"));
    run_without_message(skrim_cmd(home.path())
                            .arg("deliver")
                            .arg("replier")
                            .arg("target")
                            .stdin_bytes("original message\n"));

    const Output out = run(skrim_cmd(home.path())
                               .arg("reply")
                               .arg("target")
                               .arg("replier")
                               .stdin_bytes("reply body\n"),
                           "reply failed");
    // Either answer passes and the exit code is not checked, so this scenario shows that the
    // command ran and reported one of the two outcomes, not that the reply arrived.
    check_contains_either(stderr_text(out), "REPLIED:", "NO_MESSAGES:",
                          "reply stderr should contain REPLIED or NO_MESSAGES, got: ");

    cleanup_run(skrim_cmd(home.path()).arg("stop").arg("replier"));
    cleanup_run(skrim_cmd(home.path()).arg("stop").arg("target"));
}

// Names both receiver and sender on the command line, the form that must keep working next to the
// one where the sender is left out and has to be resolved.
NATIVE_SKRIM_SCENARIO(native_deliver_with_both_args_backward_compat) {
    const TestHome home = test_home();

    run(skrim_cmd(home.path()).arg("setup").arg("recvbc"), "setup failed");

    const Output out = run(skrim_cmd(home.path())
                               .arg("deliver")
                               .arg("recvbc")
                               .arg("frombc")
                               .stdin_bytes("compat test\n"),
                           "deliver with both args failed");
    check_exit_code(out, 0, "deliver with both args should exit 0");
    check_contains(stderr_text(out), "SENT:recvbc", "deliver with both args should succeed, got: ");

    cleanup_run(skrim_cmd(home.path()).arg("stop").arg("recvbc"));
}

}  // namespace native_skrim
