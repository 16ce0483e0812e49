// A waiting poll receives a delivery; a poll started later finds the spooled message.
#include <chrono>
#include <thread>

#include "fixtures/checks.hpp"
#include "fixtures/poll_child.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/test_home.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {

using namespace std::chrono_literals;

NATIVE_SKRIM_SCENARIO(native_poll_and_deliver) {
    const TestHome home = test_home();

    // The poll gets --setup itself, so no separate setup run is needed as in
    // native_spool_fallback. Its outputs are read from the start, so it cannot stall on a full
    // pipe during the sleep.
    PollChild poll =
        start_poll_child(home.path(), {"p2ptest", "--setup", "--once"}, "failed to spawn poll");
    // Nothing signals that the poll is ready, so this pause gives it time to start waiting.
    // Without it, deliver could run before there is a poll to receive the message.
    std::this_thread::sleep_for(500ms);

    const Output delivered = run(skrim_cmd(home.path())
                                     .arg("deliver")
                                     .arg("p2ptest")
                                     .arg("sender")
                                     .stdin_bytes("hello via tcp\n"),
                                 "deliver failed");
    // The confirmation comes on the sender's stderr, while the message itself comes out on the
    // poll's stdout.
    check_contains(stderr_text(delivered), "SENT:p2ptest",
                   "deliver should confirm SENT:p2ptest, got: ");

    // collect waits for the child to end, so the poll has to exit by itself after the delivery.
    const Output polled = collect(poll, "failed to wait for poll");
    check_contains(stdout_text(polled), "hello via tcp",
                   "poll should have received the message, got stdout: ");
}

NATIVE_SKRIM_SCENARIO(native_spool_fallback) {
    const TestHome home = test_home();

    run(skrim_cmd(home.path()).arg("setup").arg("spooltest"), "setup spooltest failed");

    const Output delivered = run(skrim_cmd(home.path())
                                     .arg("deliver")
                                     .arg("spooltest")
                                     .arg("sender2")
                                     .stdin_bytes("spooled message\n"),
                                 "deliver to spooltest failed");
    // Checked before the poll starts, so a refused delivery fails here and not later as a message
    // missing from the poll's output.
    check_exit_code_without_message(delivered, 0);

    PollChild poll = start_poll_child(home.path(), {"spooltest", "--once"},
                                      "failed to spawn poll for spool test");
    const Output polled = collect(poll, "failed to wait for poll spool");
    // Either the text or the reply marker is enough. The marker carries the sender name given to
    // deliver above, sender2.
    check_contains_either(stdout_text(polled), "spooled message", "__REPLY_TO__:sender2",
                          "poll should have received the spooled message, got stdout: ");
}

}  // namespace native_skrim
