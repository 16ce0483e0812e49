// Messaging commands whose caller cannot be identified must refuse cleanly.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/checks.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/test_home.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {
namespace {

// Shared by every case below, so a change to this wording in skrim is followed here once.
constexpr std::string_view resolution_error = "Could not determine your perch";

// One command line with its input and the texts for its three possible failures: not starting, a
// wrong exit code, a missing error text. The views do not own their characters; the scenarios fill
// them from string literals, which outlive the run.
struct ResolutionCase {
    std::vector<std::string_view> args;
    // Empty means standard input is not set on the command at all, which differs from setting it
    // to an empty text.
    std::optional<std::string_view> stdin_bytes;
    std::string_view start_failure_message;
    std::string_view exit_code_message;
    std::string_view resolution_message;
};

// The run under test: identity left out and SKRIM_SESSION_ID removed for this run alone.
Output run_without_identity(const TestHome& home, const ResolutionCase& scenario,
                            SourceLocation where = SourceLocation::current()) {
    process::Command command = skrim_cmd(home.path());
    for (const std::string_view arg : scenario.args) {
        command.arg(std::string(arg));
    }
    if (scenario.stdin_bytes) {
        command.stdin_bytes(std::string(*scenario.stdin_bytes));
    }
    // With the variable in place skrim could take the caller's identity from it, and the refusal
    // expected below would not come.
    command.env_remove("SKRIM_SESSION_ID");
    // `where` defaults to the caller's position and is passed on to each check, so a failure
    // points at the scenario rather than at this helper.
    Output out = run(command, scenario.start_failure_message, where);
    check_exit_code(out, 1, std::string(scenario.exit_code_message), where);
    check_contains(stderr_text(out), resolution_error, scenario.resolution_message, where);
    return out;
}

}  // namespace

// The target is set up first so that its absence cannot be the reason for the refusal: a deliver
// to an unknown perch exits 1 as well. With the perch there, what remains missing is the sender.
NATIVE_SKRIM_SCENARIO(native_deliver_without_from_arg_resolution_error) {
    const TestHome home = test_home();

    run(skrim_cmd(home.path()).arg("setup").arg("targetid"), "setup failed");

    const Output out = run_without_identity(
        home, {.args = {"deliver", "targetid"},
               .stdin_bytes = "test message\n",
               .start_failure_message = "deliver without from failed",
               .exit_code_message = "deliver without from should exit 1 when resolution fails",
               .resolution_message =
                   "deliver without from stderr should contain resolution error, got: "});
    // Beyond the shared checks, this case wants the error to show the user a command to use, which
    // is why it keeps the returned output.
    check_contains(stderr_text(out), "skrim send", "error should contain command hint, got: ");

    cleanup_run(skrim_cmd(home.path()).arg("stop").arg("targetid"));
}

// The target has no perch in this home, so the check also requires the identity error to be
// reported even though the target is missing too.
NATIVE_SKRIM_SCENARIO(native_reply_without_my_id_resolution_error) {
    const TestHome home = test_home();
    run_without_identity(
        home, {.args = {"reply", "sometarget"},
               .stdin_bytes = "reply body\n",
               .start_failure_message = "reply without my_id failed",
               .exit_code_message = "reply without my_id should exit 1 when resolution fails",
               .resolution_message = "reply without my_id should show resolution error, got: "});
}

// Same setting as the reply case: sometarget is never set up, and the unresolved sender must still
// be what stderr reports.
NATIVE_SKRIM_SCENARIO(native_send_without_from_resolution_error) {
    const TestHome home = test_home();
    run_without_identity(
        home, {.args = {"send", "sometarget"},
               .stdin_bytes = "send body\n",
               .start_failure_message = "send without from failed",
               .exit_code_message = "send without from should exit 1 when resolution fails",
               .resolution_message = "send without from should show resolution error, got: "});
}

// The id left out here is the command's only operand, so `args` holds just the command word. There
// is no message to pass, hence no standard input.
NATIVE_SKRIM_SCENARIO(native_reboot_without_id_resolution_error) {
    const TestHome home = test_home();
    run_without_identity(
        home, {.args = {"reboot"},
               .stdin_bytes = std::nullopt,
               .start_failure_message = "reboot without id failed",
               .exit_code_message = "reboot without id should exit 1 when resolution fails",
               .resolution_message = "reboot without id should show resolution error, got: "});
}

}  // namespace native_skrim
