// The argument parser accepts the live subcommands; those without a resolvable caller refuse.
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/checks.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/test_home.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {
namespace {

// A live run: SKRIM_SESSION_ID is removed for this run alone.
process::Command live_cmd(const TestHome& home, const std::vector<std::string_view>& args) {
    // SKRIM_SESSION_ID can reach the child because skrim_cmd points the home variables into the
    // isolated home but lets the rest of the environment through.
    process::Command command = skrim_cmd(home.path());
    command.arg("live");
    // Order matters: "live" comes first and the given words follow it, so {"signoff", "true"} runs
    // as `live signoff true`.
    for (const std::string_view arg : args) {
        command.arg(std::string(arg));
    }
    command.env_remove("SKRIM_SESSION_ID");
    return command;
}

// The views own nothing. The scenarios fill them from string literals, which outlive the call; a
// temporary std::string stored here would dangle.
struct LiveResolutionCase {
    std::vector<std::string_view> args;
    // run() adds ": " and the system error itself, so this text ends without a separator. The
    // resolution and usage messages end in "got: " because the whole stderr is appended to them
    // directly.
    std::string_view start_failure_message;
    std::string_view exit_code_message;
    std::string_view resolution_message;
    std::string_view usage_message;
};

// The default for `where` is evaluated at the call, and every step below receives it, so a failure
// is reported at the scenario and not inside this helper.
void expect_resolution_error_without_usage(const LiveResolutionCase& scenario,
                                           SourceLocation where = SourceLocation::current()) {
    const TestHome home = test_home(where);
    const Output out = run(live_cmd(home, scenario.args), scenario.start_failure_message, where);
    // The first failing step ends the test, so a wrong exit code is reported before stderr is
    // looked at.
    check_exit_code(out, 1, std::string(scenario.exit_code_message), where);
    const std::string err = stderr_text(out);
    check_contains(err, "Could not determine your perch", scenario.resolution_message, where);
    check_not_contains(err, "Usage:", scenario.usage_message, where);
}

}  // namespace

NATIVE_SKRIM_SCENARIO(native_live_commune_with_explicit_id) {
    const TestHome home = test_home();

    run(skrim_cmd(home.path()).arg("setup").arg("communer"), "setup failed");

    const Output out =
        run(live_cmd(home, {"commune", "communer"}).stdin_bytes("my commune message"),
            "commune with explicit id failed");
    // This scenario is about argument parsing: the explicit id must get past the parser. The exit
    // code is left open.
    check_not_contains(stderr_text(out),
                       "Usage:", "commune with explicit id should not produce usage error, got: ");

    // cleanup_run ignores a failure to start, so this last step cannot turn a passed scenario into
    // a failed one.
    cleanup_run(skrim_cmd(home.path()).arg("stop").arg("communer"));
}

// No setup run comes first, so the fresh home holds no perch named "hello" when that word stands
// where the scenario above passes an id.
NATIVE_SKRIM_SCENARIO(native_live_commune_without_self_id_resolution_error) {
    const TestHome home = test_home();

    const Output out = run(live_cmd(home, {"commune", "hello"}).stdin_bytes("world"),
                           "commune without self_id failed");
    // Both spellings are searched for because the match is case-sensitive; finding either one
    // fails the scenario.
    check_contains_neither(
        stderr_text(out), "Usage:", "usage:",
        "commune without self_id should not produce the argument parser's usage error, got: ");
}

NATIVE_SKRIM_SCENARIO(native_live_psyche_download_without_self_id_resolution_error) {
    expect_resolution_error_without_usage(
        {.args = {"psyche-download"},
         .start_failure_message = "psyche-download without self_id failed",
         .exit_code_message = "psyche-download without self_id should exit 1 when resolution fails",
         .resolution_message =
             "psyche-download without self_id should show resolution error, got: ",
         .usage_message =
             "psyche-download should not show the argument parser's usage error, got: "});
}

NATIVE_SKRIM_SCENARIO(native_live_signoff_with_true_as_first_arg) {
    expect_resolution_error_without_usage(
        {.args = {"signoff", "true"},
         .start_failure_message = "signoff true failed",
         .exit_code_message = "signoff true should exit 1 when resolution fails",
         .resolution_message = "signoff true should attempt resolution and show error, got: ",
         .usage_message = "signoff true should not show the argument parser's usage error, got: "});
}

}  // namespace native_skrim
