// A deferred send leaves an idle poll waiting; a normal send wakes it and both are handed over.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "fixtures/checks.hpp"
#include "fixtures/poll_child.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/stdout_reader.hpp"
#include "fixtures/stdout_transcript.hpp"
#include "fixtures/test_home.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {
namespace {

using namespace std::chrono_literals;

constexpr auto start_pause = 500ms;
constexpr auto idle_window = 1500ms;
constexpr auto wake_deadline = 2s;
constexpr auto probe_interval = 100ms;

constexpr std::string_view exit_probe_failure = "exit probe of the poll child failed";

// Asks without waiting whether the poll child has exited; a failed probe fails the test, and
// so does a poll ended at NATIVE_SKRIM_RUN_TIMEOUT.
std::optional<process::ExitStatus> probe_exit(PollChild& poll,
                                              SourceLocation where = SourceLocation::current()) {
    std::optional<process::ExitStatus> status;
    try {
        status = poll.try_wait();
    } catch (const foundation::SystemError& error) {
        fail_with_system_error(exit_probe_failure, error, where);
    }
    fail_if_ended_at_time_limit(poll, where);
    return status;
}

}  // namespace

NATIVE_SKRIM_SCENARIO(deferred_send_does_not_wake_idle_poll) {
    const TestHome home = test_home();

    // Its stderr is read from its start; its stdout is the test's reader's.
    PollChild poll = start_poll_child(home.path(), {"parent", "--setup", "--once"},
                                      "failed to spawn poll parent", PollStdout::taken_by_the_test);
    std::optional<foundation::OwnedHandle> poll_stdout = poll.take_stdout();
    if (!poll_stdout) {
        harness::fail("poll stdout missing");
    }
    // The reader drains the poll's stdout until its end, while this thread sends and probes.
    const auto transcript = std::make_shared<StdoutTranscript>();
    StdoutReader reader(std::move(*poll_stdout), transcript);
    poll.show_lines_of(transcript);
    std::this_thread::sleep_for(start_pause);

    const Output deferred = run(skrim_cmd(home.path())
                                    .arg("send")
                                    .arg("parent")
                                    .arg("notifier")
                                    .arg("--deferred")
                                    .stdin_bytes("DEFERRED_NOTICE\n"),
                                "skrim send --deferred failed");
    check_exit_code(deferred, 0,
                    "skrim send --deferred should exit 0; stderr: " + stderr_text(deferred));
    std::this_thread::sleep_for(idle_window);

    if (const auto status = probe_exit(poll)) {
        harness::fail("poll child exited early after deferred send (status: " +
                      status->to_string() + "); stdout captured: " + transcript->text());
    }
    check_not_contains(
        transcript->text(), "DEFERRED_NOTICE",
        "deferred send must not wake idle poll, but stdout contained DEFERRED_NOTICE: ");

    const Output normal = run(skrim_cmd(home.path())
                                  .arg("send")
                                  .arg("parent")
                                  .arg("notifier")
                                  .stdin_bytes("REAL_MESSAGE\n"),
                              "skrim send failed");
    check_exit_code(normal, 0, "skrim send (normal) should exit 0; stderr: " + stderr_text(normal));

    const auto deadline = std::chrono::steady_clock::now() + wake_deadline;
    bool woken = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto status = probe_exit(poll)) {
            if (!status->success()) {
                harness::fail("poll should exit successfully; got: " + status->to_string());
            }
            woken = true;
            break;
        }
        std::this_thread::sleep_for(probe_interval);
    }
    if (!woken) {
        poll.end_by_force();
        harness::fail("normal send did not wake poll within 2 s; captured stdout: " +
                      transcript->text());
    }

    // The poll has exited: its stdout ends once every line is in, or, when a process it started
    // holds it, at NATIVE_SKRIM_RUN_TIMEOUT, which ends that process and fails the test.
    reader.join();
    fail_if_ended_at_time_limit(poll);
    const std::string text = transcript->text();
    check_contains(text, "REAL_MESSAGE", "poll must deliver REAL_MESSAGE on normal send; got: ");
    check_contains(text, "DEFERRED_NOTICE",
                   "on wake, poll should drain all messages incl. deferred; got: ");
}

}  // namespace native_skrim
