// The catalogue of faults the native_skrim suite catches. Each row runs the test program, bound
// to the fake skrim, with one fault, and pins which tests pass, which fail, the exact
// report of every failure, the summary and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console_report.hpp"
#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "foundation/utf8.hpp"
#include "process/command.hpp"
#include "status_forms.hpp"

namespace fault_injection {
namespace {

using foundation::read_file;

// The tests of the program, from its own list (`--list`), in registry order.
const std::vector<std::string>& registry() {
    static const std::vector<std::string> names = [] {
        const process::Output listed = process::Command(NATIVE_SKRIM_FAULTY).arg("--list").run();
        std::vector<std::string> found;
        std::istringstream lines(listed.stdout_bytes);
        constexpr std::string_view test_suffix = ": test";
        for (std::string line; std::getline(lines, line);) {
            if (line.ends_with(test_suffix)) {
                found.push_back(line.substr(0, line.size() - test_suffix.size()));
            }
        }
        return found;
    }();
    return names;
}

// The scenario file that defines the test, as a failure header names it: the location of a
// failing step must lie in the test's own scenario.
std::string source_of(std::string_view test) {
    const std::filesystem::path root = NATIVE_SKRIM_SOURCE_DIR;
    const std::string definition = "\nNATIVE_SKRIM_SCENARIO(" + std::string(test) + ") {\n";
    for (const auto& entry : std::filesystem::directory_iterator(root / "native_skrim/scenarios")) {
        if (read_file(entry.path()).find(definition) != std::string::npos) {
            return std::filesystem::relative(entry.path(), root).generic_string();
        }
    }
    return "(no scenario defines it)";
}

// Report texts, as the suite must print them; status_forms.hpp gives those of the platform.
std::string start_failure(std::string_view message) {
    return std::string(message) + ": " + not_found_error();
}

std::string equality(std::string_view message, int left, int right) {
    std::ostringstream report;
    report << "assertion `left == right` failed" << (message.empty() ? "" : ": ") << message
           << "\n  left: " << left << "\n right: " << right;
    return report.str();
}

// The text as a pattern that matches it alone.
std::string literally(std::string_view text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(std::string(text), special, R"(\$&)");
}

// The same reports as patterns, whatever the message: what a fault does to any test.
std::string start_failure_pattern() {
    return R"([^\n]*: )" + literally(not_found_error());
}

std::string equality_pattern(int left, int right) {
    return R"(assertion `left == right` failed(: [\s\S]*)?\n  left: )" + std::to_string(left) +
           "\n right: " + std::to_string(right);
}

constexpr std::string_view any_report = R"([\s\S]*)";

std::string time_limit(std::string_view command, std::string_view seconds,
                       std::string_view stdout_text, std::string_view stderr_text) {
    return std::string(command) + " did not finish within " + std::string(seconds) +
           " s (NATIVE_SKRIM_RUN_TIMEOUT) and was ended with everything it started; stdout: " +
           std::string(stdout_text) + "; stderr: " + std::string(stderr_text);
}

struct Failure {
    std::string_view test;
    std::string report;  // the failure report that follows the location header
};

enum class Program { bound_to_fake, bound_to_missing_skrim };

// What a row that runs the whole suite asks of each test it does not name: that it passes, or
// that it fails with a report the pattern matches whole. A new scenario so needs no row edit;
// the tests a row names keep their exact outcome.
struct Others {
    bool may_pass = false;
    std::string failure_pattern{};  // empty: none of them may fail
};

struct Row {
    std::string_view name{};
    Program program = Program::bound_to_fake;
    std::string_view fault{};  // empty: every command goes to the reference skrim
    std::vector<std::pair<std::string, std::string>> env{};
    std::vector<std::string> args{};
    std::vector<std::string_view> passed{};
    std::vector<Failure> failed{};
    bool in_name_order = false;
    // Sorted lines of the fake's invocation log ("ARGS[ SKRIM_SESSION_ID=VALUE]"), when pinned.
    std::optional<std::vector<std::string>> invocations{};
    // Set when the row runs every test of the program but those its --skip options leave out.
    std::optional<Others> others{};
};

std::vector<std::string> exact(std::initializer_list<std::string_view> names) {
    std::vector<std::string> args{"--exact"};
    args.insert(args.end(), names.begin(), names.end());
    return args;
}

constexpr std::string_view deferred_test = "deferred_send_does_not_wake_idle_poll";

std::vector<Row> catalogue() {
    return {
        // The harness, through the real program and the reference skrim.
        {.name = "all_pass_without_arguments", .others = Others{.may_pass = true}},
        {.name = "substring_filter_selects_two",
         .args = {"native_stop"},
         .passed = {"native_stop_all", "native_stop_nonexistent"}},
        {.name = "exact_filter_selects_one",
         .args = exact({"native_stop_all"}),
         .passed = {"native_stop_all"}},
        {.name = "filter_matching_nothing_runs_none_and_succeeds", .args = {"no_such_test"}},
        {.name = "one_thread_runs_tests_in_name_order",
         .args = {"--test-threads", "1", "native_stop", "native_list", "native_session"},
         .passed = {"native_list_empty", "native_list_one_default_terse",
                    "native_list_one_verbose_full", "native_session_resume_empty",
                    "native_session_resume_skip_worker", "native_stop_all",
                    "native_stop_nonexistent"},
         .in_name_order = true},
        {.name = "one_failure_among_all",
         .fault = "stop_all_lower_case",
         .failed = {{"native_stop_all",
                     "stop_all stderr should contain 'STOPPED:all', got: "
                     "stopped:all\n"}},
         .others = Others{.may_pass = true}},

        // No skrim at all: every test's first run, or first poll child, fails to start, and every
        // isolated home is deleted all the same.
        {.name = "missing_skrim_fails_every_start",
         .program = Program::bound_to_missing_skrim,
         .failed =
             {
                 {deferred_test, start_failure("failed to spawn poll parent")},
                 {"native_cleanup_session_empty",
                  start_failure("failed to run skrim cleanup-session")},
                 {"native_deliver", start_failure("setup recvr failed")},
                 {"native_deliver_no_target", start_failure("deliver_no_target failed")},
                 {"native_deliver_with_both_args_backward_compat", start_failure("setup failed")},
                 {"native_deliver_without_from_arg_resolution_error",
                  start_failure("setup failed")},
                 {"native_list_empty", start_failure("failed to run skrim list")},
                 {"native_list_one_default_terse", start_failure("failed to run skrim list")},
                 {"native_list_one_verbose_full",
                  start_failure("failed to run skrim list --verbose")},
                 {"native_live_commune_with_explicit_id", start_failure("setup failed")},
                 {"native_live_commune_without_self_id_resolution_error",
                  start_failure("commune without self_id failed")},
                 {"native_live_psyche_download_without_self_id_resolution_error",
                  start_failure("psyche-download without self_id failed")},
                 {"native_live_signoff_with_true_as_first_arg",
                  start_failure("signoff true failed")},
                 {"native_poll_and_deliver", start_failure("failed to spawn poll")},
                 {"native_reboot_without_id_resolution_error",
                  start_failure("reboot without id failed")},
                 {"native_reply", start_failure("operation returned an error")},
                 {"native_reply_without_my_id_resolution_error",
                  start_failure("reply without my_id failed")},
                 {"native_send_without_from_resolution_error",
                  start_failure("send without from failed")},
                 {"native_session_resume_empty",
                  start_failure("failed to run skrim session-resume")},
                 {"native_session_resume_skip_worker",
                  start_failure("failed to run skrim session-resume")},
                 {"native_setup", start_failure("failed to run skrim setup testid")},
                 {"native_spool_fallback", start_failure("setup spooltest failed")},
                 {"native_stop_all", start_failure("failed to run skrim stop --all")},
                 {"native_stop_nonexistent", start_failure("failed to run skrim stop nosuchid")},
             },
         .others = Others{.failure_pattern = start_failure_pattern()}},

        // Every report on stdout: each stderr check fails with an empty text appended; the
        // checks that read stdout or the exit code only still pass.
        {.name = "tokens_only_on_stdout",
         .fault = "stderr_on_stdout",
         .args = {"--skip", std::string(deferred_test), "--skip",
                  "native_session_resume_skip_worker"},
         .passed = {"native_cleanup_session_empty", "native_session_resume_empty",
                    "native_spool_fallback", "native_live_commune_with_explicit_id",
                    "native_live_commune_without_self_id_resolution_error"},
         .failed =
             {
                 {"native_setup", "setup stderr should contain 'READY:testid', got: "},
                 {"native_stop_nonexistent",
                  "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: "},
                 {"native_stop_all", "stop_all stderr should contain 'STOPPED:all', got: "},
                 {"native_deliver", "deliver stderr should contain 'SENT:recvr', got: "},
                 {"native_deliver_no_target",
                  "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: "},
                 {"native_deliver_with_both_args_backward_compat",
                  "deliver with both args should succeed, got: "},
                 {"native_reply", "reply stderr should contain REPLIED or NO_MESSAGES, got: "},
                 {"native_deliver_without_from_arg_resolution_error",
                  "deliver without from stderr should contain resolution error, got: "},
                 {"native_reply_without_my_id_resolution_error",
                  "reply without my_id should show resolution error, got: "},
                 {"native_send_without_from_resolution_error",
                  "send without from should show resolution error, got: "},
                 {"native_reboot_without_id_resolution_error",
                  "reboot without id should show resolution error, got: "},
                 {"native_poll_and_deliver", "deliver should confirm SENT:p2ptest, got: "},
                 {"native_list_empty", "list empty stdout should be empty"},
                 {"native_list_one_default_terse",
                  "default list should contain 'ACTIVE:listone', got: "},
                 {"native_list_one_verbose_full",
                  "verbose list should contain 'ACTIVE:listvb', got: "},
                 {"native_live_psyche_download_without_self_id_resolution_error",
                  "psyche-download without self_id should show resolution error, got: "},
                 {"native_live_signoff_with_true_as_first_arg",
                  "signoff true should attempt resolution and show error, got: "},
             },
         .others = Others{.may_pass = true, .failure_pattern = std::string(any_report)}},

        // Wrong exit codes: the actual code left, the expected right. Checks that leave the exit
        // code open (stop of a missing perch, session-resume with a worker, the polls, the
        // delivery before a reply, the refusals that exit 1 anyway) still pass.
        {.name = "every_command_exits_1",
         .fault = "every_exit_1",
         .args = {"--skip", std::string(deferred_test)},
         .passed = {"native_stop_nonexistent", "native_session_resume_skip_worker",
                    "native_deliver_no_target", "native_poll_and_deliver", "native_reply",
                    "native_deliver_without_from_arg_resolution_error",
                    "native_reply_without_my_id_resolution_error",
                    "native_send_without_from_resolution_error",
                    "native_reboot_without_id_resolution_error",
                    "native_live_commune_with_explicit_id",
                    "native_live_commune_without_self_id_resolution_error",
                    "native_live_psyche_download_without_self_id_resolution_error",
                    "native_live_signoff_with_true_as_first_arg"},
         .failed =
             {
                 {"native_setup", equality("setup should exit 0", 1, 0)},
                 {"native_stop_all", equality("stop --all should exit 0", 1, 0)},
                 {"native_list_empty", equality("list empty should exit 0", 1, 0)},
                 {"native_list_one_default_terse", equality("list should exit 0", 1, 0)},
                 {"native_list_one_verbose_full", equality("list --verbose should exit 0", 1, 0)},
                 {"native_session_resume_empty",
                  equality("session-resume empty should exit 0", 1, 0)},
                 {"native_cleanup_session_empty",
                  equality("cleanup-session empty should exit 0", 1, 0)},
                 {"native_deliver", equality("deliver should exit 0", 1, 0)},
                 {"native_deliver_with_both_args_backward_compat",
                  equality("deliver with both args should exit 0", 1, 0)},
                 {"native_spool_fallback", equality("", 1, 0)},  // the check without a message
             },
         .others = Others{.may_pass = true, .failure_pattern = equality_pattern(1, 0)}},
        {.name = "every_command_exits_0",
         .fault = "every_exit_0",
         .args = {"--skip", std::string(deferred_test)},
         .failed =
             {
                 {"native_deliver_no_target",
                  equality("deliver to nonexistent should exit 1", 0, 1)},
                 {"native_deliver_without_from_arg_resolution_error",
                  equality("deliver without from should exit 1 when resolution fails", 0, 1)},
                 {"native_reply_without_my_id_resolution_error",
                  equality("reply without my_id should exit 1 when resolution fails", 0, 1)},
                 {"native_send_without_from_resolution_error",
                  equality("send without from should exit 1 when resolution fails", 0, 1)},
                 {"native_reboot_without_id_resolution_error",
                  equality("reboot without id should exit 1 when resolution fails", 0, 1)},
                 {"native_live_psyche_download_without_self_id_resolution_error",
                  equality("psyche-download without self_id should exit 1 when resolution fails", 0,
                           1)},
                 {"native_live_signoff_with_true_as_first_arg",
                  equality("signoff true should exit 1 when resolution fails", 0, 1)},
             },
         .others = Others{.may_pass = true, .failure_pattern = equality_pattern(0, 1)}},
        // Killed: no exit code on POSIX, so -1 (a crash's code on Windows); a stop whose code is
        // left open still passes.
        {.name = "killed_by_signal_exits_minus_1",
         .fault = "stop_killed",
         .args = {"native_stop"},
         .passed = {"native_stop_nonexistent"},
         .failed = {{"native_stop_all", equality("stop --all should exit 0", killed_code(), 0)}}},
        // A failed check ends the test before its cleanup run; a passed one runs it.
        {.name = "failed_check_skips_the_cleanup_run",
         .fault = "every_exit_1",
         .args = exact({"native_deliver", "native_live_commune_with_explicit_id"}),
         .passed = {"native_live_commune_with_explicit_id"},
         .failed = {{"native_deliver", equality("deliver should exit 0", 1, 0)}},
         .invocations = {{"deliver recvr senderid", "live commune communer", "setup communer",
                          "setup recvr", "stop communer"}}},
        // More than a pipe holds, on stdout and stderr of a run and of a collected poll.
        {.name = "floods_on_both_streams_complete",
         .fault = "floods_both_streams",
         .args = exact({"native_setup", "native_spool_fallback"}),
         .passed = {"native_setup", "native_spool_fallback"}},
        // The identity resolution runs never see the test process's SKRIM_SESSION_ID; the
        // setup and cleanup runs around them, and the other runs and poll children, do.
        {.name = "session_id_reaches_only_runs_that_may_resolve",
         .env = {{"SKRIM_SESSION_ID", "session-of-the-test-process"}},
         .args = {"resolution_error", "native_live", "native_spool_fallback"},
         .passed = {"native_deliver_without_from_arg_resolution_error",
                    "native_reply_without_my_id_resolution_error",
                    "native_send_without_from_resolution_error",
                    "native_reboot_without_id_resolution_error",
                    "native_live_commune_with_explicit_id",
                    "native_live_commune_without_self_id_resolution_error",
                    "native_live_psyche_download_without_self_id_resolution_error",
                    "native_live_signoff_with_true_as_first_arg", "native_spool_fallback"},
         .invocations = {{
             "deliver spooltest sender2 SKRIM_SESSION_ID=session-of-the-test-process",
             "deliver targetid",
             "live commune communer",
             "live commune hello",
             "live psyche-download",
             "live signoff true",
             "poll spooltest --once SKRIM_SESSION_ID=session-of-the-test-process",
             "reboot",
             "reply sometarget",
             "send sometarget",
             "setup communer SKRIM_SESSION_ID=session-of-the-test-process",
             "setup spooltest SKRIM_SESSION_ID=session-of-the-test-process",
             "setup targetid SKRIM_SESSION_ID=session-of-the-test-process",
             "stop communer SKRIM_SESSION_ID=session-of-the-test-process",
             "stop targetid SKRIM_SESSION_ID=session-of-the-test-process",
         }}},

        // One near miss per check, each caught with the text that missed.
        {.name = "near_misses_fail_their_check",
         .fault = "near_misses",
         .args = exact({"native_setup", "native_stop_nonexistent", "native_reply",
                        "native_deliver_no_target", "native_list_empty",
                        "native_list_one_default_terse", "native_list_one_verbose_full",
                        "native_session_resume_skip_worker", "native_live_commune_with_explicit_id",
                        "native_live_commune_without_self_id_resolution_error",
                        "native_live_psyche_download_without_self_id_resolution_error",
                        "native_live_signoff_with_true_as_first_arg",
                        "native_deliver_without_from_arg_resolution_error",
                        "native_send_without_from_resolution_error",
                        "native_reply_without_my_id_resolution_error",
                        "native_reboot_without_id_resolution_error"}),
         .failed =
             {
                 {"native_setup",
                  R"(assertion failed: entry_exists(home.path() / ".kiv/skrimery/testid/ready"))"},
                 {"native_stop_nonexistent",
                  "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: "
                  "STOPPED: nosuchid\n"},
                 {"native_reply",
                  "reply stderr should contain REPLIED or NO_MESSAGES, got: REPLIED to target\n"},
                 // Invalid UTF-8 reaches the report as U+FFFD.
                 {"native_deliver_no_target",
                  "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: "
                  "NO_PERCH:nosuch\uFFFDid\n"},
                 {"native_list_empty",
                  "list_empty stderr should contain the LIST-05 hint, got: "
                  "ACTIVE:listone pending=0\n"},
                 {"native_list_one_default_terse",
                  "default list must NOT contain 'pending=', got: ACTIVE:listone pending=0\n"},
                 {"native_list_one_verbose_full",
                  "verbose list should contain info.json dump key '\"skrim_id\"', got: "
                  "ACTIVE:listvb pending=0 skrim_id=listvb\n"},
                 {"native_session_resume_skip_worker",
                  "session-resume should include normal perch 'testbird', got: "},
                 {"native_live_commune_with_explicit_id",
                  "commune with explicit id should not produce usage error, got: "
                  "Usage: skrim live commune <id>\n"},
                 {"native_live_commune_without_self_id_resolution_error",
                  "commune without self_id should not produce the argument parser's usage "
                  "error, got: error: missing id\nusage: skrim live commune <id>\n"},
                 {"native_live_psyche_download_without_self_id_resolution_error",
                  "psyche-download should not show the argument parser's usage error, got: "
                  "Could not determine your perch\nUsage: skrim live psyche-download <id>\n"},
                 {"native_live_signoff_with_true_as_first_arg",
                  "signoff true should attempt resolution and show error, got: "
                  "could not determine your perch\n"},
                 {"native_deliver_without_from_arg_resolution_error",
                  "error should contain command hint, got: Could not determine your perch\n"},
                 {"native_send_without_from_resolution_error",
                  "send without from should show resolution error, got: NO_PERCH:sometarget\n"},
                 {"native_reply_without_my_id_resolution_error",
                  "reply without my_id should show resolution error, got: "
                  "Usage: skrim reply <target> <my_id>\n"},
                 {"native_reboot_without_id_resolution_error",
                  equality("reboot without id should exit 1 when resolution fails", 2, 1)},
             }},
        {.name = "more_near_misses_fail_their_check",
         .fault = "more_near_misses",
         .args = exact({"native_list_one_default_terse", "native_list_one_verbose_full",
                        "native_session_resume_skip_worker",
                        "native_live_commune_without_self_id_resolution_error"}),
         .failed =
             {
                 {"native_list_one_default_terse",
                  "default list must NOT contain info.json dump signature '\"skrim_id\"', got: "
                  "ACTIVE:listone {\"skrim_id\":\"listone\"}\n"},
                 {"native_list_one_verbose_full",
                  "verbose list should contain 'pending=0', got: "
                  "ACTIVE:listvb pending=1\n{\"skrim_id\":\"listvb\"}\n"},
                 // "testbird" is found inside "testbird-w1"; the worker check catches it.
                 {"native_session_resume_skip_worker",
                  "session-resume should NOT include worker perch 'testbird-w1', got: "
                  "testbird-w1\n"},
                 {"native_live_commune_without_self_id_resolution_error",
                  "commune without self_id should not produce the argument parser's usage "
                  "error, got: Usage: skrim live commune <id>\n"},
             }},
        // Answers that look wrong but are right: tokens amid other text, open exit codes,
        // invalid UTF-8 before a token, lower-case or stdout usage texts where only "Usage:" on
        // stderr counts, a tool that ignores its input, one that reads an input that ends at once.
        {.name = "borderline_answers_pass",
         .fault = "borderline_answers",
         .args = exact({"native_setup", "native_stop_nonexistent", "native_reply",
                        "native_deliver_no_target", "native_list_empty",
                        "native_list_one_default_terse", "native_list_one_verbose_full",
                        "native_session_resume_skip_worker", "native_live_commune_with_explicit_id",
                        "native_live_commune_without_self_id_resolution_error",
                        "native_live_psyche_download_without_self_id_resolution_error",
                        "native_live_signoff_with_true_as_first_arg",
                        "native_deliver_without_from_arg_resolution_error"}),
         .passed = {"native_setup", "native_stop_nonexistent", "native_reply",
                    "native_deliver_no_target", "native_list_empty",
                    "native_list_one_default_terse", "native_list_one_verbose_full",
                    "native_session_resume_skip_worker", "native_live_commune_with_explicit_id",
                    "native_live_commune_without_self_id_resolution_error",
                    "native_live_psyche_download_without_self_id_resolution_error",
                    "native_live_signoff_with_true_as_first_arg",
                    "native_deliver_without_from_arg_resolution_error"}},

        // Polls.
        {.name = "poll_output_on_stderr_only",
         .fault = "poll_prints_on_stderr",
         .args = {"poll", "spool"},
         .failed =
             {
                 {"native_poll_and_deliver", "poll should have received the message, got stdout: "},
                 {"native_spool_fallback",
                  "poll should have received the spooled message, got stdout: "},
                 {deferred_test, "poll must deliver REAL_MESSAGE on normal send; got: "},
             }},
        {.name = "poll_prints_the_wrong_message",
         .fault = "poll_misses_the_message",
         .args = exact({"native_poll_and_deliver", "native_spool_fallback"}),
         .failed = {{"native_poll_and_deliver",
                     "poll should have received the message, got stdout: hello via udp\n"},
                    {"native_spool_fallback",
                     "poll should have received the spooled message, got stdout: "
                     "__REPLY_TO__:sender\nspooled\n"}}},
        {.name = "poll_borderline_answers_pass",
         .fault = "poll_borderline_answers",
         .args = exact({"native_poll_and_deliver", "native_spool_fallback"}),
         .passed = {"native_poll_and_deliver", "native_spool_fallback"}},

        // The deferred send, watched against a scripted poll.
        {.name = "deferred_message_printed_while_idle",
         .fault = "deferred_printed_early",
         .args = exact({deferred_test}),
         .failed = {{deferred_test,
                     "deferred send must not wake idle poll, but stdout contained "
                     "DEFERRED_NOTICE: DEFERRED_NOTICE\n"}}},
        {.name = "poll_exits_before_the_normal_send",
         .fault = "poll_ends_early",
         .args = exact({deferred_test}),
         .failed = {{deferred_test,
                     "poll child exited early after deferred send (status: " + exited_status(0) +
                         "); "
                         "stdout captured: listening on parent\n"}}},
        {.name = "poll_never_woken_is_ended_after_2_s",
         .fault = "poll_never_wakes",
         .args = exact({deferred_test}),
         .failed = {{deferred_test,
                     "normal send did not wake poll within 2 s; captured stdout: "
                     "waiting for messages\n"}}},
        {.name = "woken_poll_exits_1",
         .fault = "poll_fails_after_wake",
         .args = exact({deferred_test}),
         .failed = {{deferred_test, "poll should exit successfully; got: " + exited_status(1)}}},
        {.name = "woken_poll_killed_by_a_signal",
         .fault = "poll_killed_after_wake",
         .args = exact({deferred_test}),
         .failed = {{deferred_test, "poll should exit successfully; got: " + killed_status()}}},
        // CR LF endings lose the CR; the last line without a line feed gains one.
        {.name = "woken_poll_hands_over_only_the_real_message",
         .fault = "poll_drops_deferred",
         .args = exact({deferred_test}),
         .failed = {{deferred_test,
                     "on wake, poll should drain all messages incl. deferred; got: "
                     "__REPLY_TO__:notifier\nREAL_MESSAGE\nend of messages\n"}}},
        // A line of invalid UTF-8 stops the reader: nothing after it is recorded.
        {.name = "invalid_utf8_line_stops_the_reader",
         .fault = "poll_invalid_utf8_line",
         .args = exact({deferred_test}),
         .failed = {{deferred_test,
                     "poll must deliver REAL_MESSAGE on normal send; got: DEFERRED_NOTICE\n"}}},
        {.name = "woken_poll_in_either_order_passes",
         .fault = "poll_wakes_in_reverse_order",
         .args = exact({deferred_test}),
         .passed = {deferred_test}},
        {.name = "refused_deferred_send",
         .fault = "deferred_send_refused",
         .args = exact({deferred_test}),
         .failed = {{deferred_test,
                     equality("skrim send --deferred should exit 0; stderr: NO_PERCH:parent\n", 1,
                              0)}}},
        // NATIVE_SKRIM_RUN_TIMEOUT: a run or a poll child still going at the limit is ended with
        // what it started, and its test fails with a report that names the command and the
        // limit, and shows what it wrote; without the variable such a test would wait for ever.
        // Each such row's name holds "time_limit": ThreadSanitizer runs those (CMakeLists.txt).
        {.name = "setup_that_never_exits_is_ended_at_the_time_limit",
         .fault = "setup_never_exits",
         .env = {{"NATIVE_SKRIM_RUN_TIMEOUT", "1"}},
         .args = exact({"native_setup"}),
         .failed = {{"native_setup",
                     time_limit("skrim setup testid", "1", "", "setting up testid\n")}}},
        {.name = "outputs_held_after_the_exit_end_at_the_time_limit",
         .fault = "setup_leaves_a_holder",
         .env = {{"NATIVE_SKRIM_RUN_TIMEOUT", "0.5"}},
         .args = exact({"native_setup"}),
         .failed = {{"native_setup",
                     time_limit("skrim setup testid", "0.5", "", "READY:testid\n")}}},
        {.name = "poll_that_never_ends_is_collected_at_the_time_limit",
         .fault = "poll_never_ends",
         .env = {{"NATIVE_SKRIM_RUN_TIMEOUT", "1"}},
         .args = exact({"native_poll_and_deliver"}),
         .failed = {{"native_poll_and_deliver",
                     time_limit("poll child skrim poll p2ptest --setup --once", "1", "",
                                "READY:p2ptest\n")}}},
        // The limit counts from the poll's start: it ends the poll before the 2 s wait for its
        // wake has begun.
        {.name = "watched_poll_is_ended_at_the_time_limit",
         .fault = "deferred_poll_never_ends",
         .env = {{"NATIVE_SKRIM_RUN_TIMEOUT", "1"}},
         .args = exact({deferred_test}),
         .failed = {{deferred_test, time_limit("poll child skrim poll parent --setup --once", "1",
                                               "waiting for messages\n", "")}}},
        {.name = "all_pass_within_a_time_limit",
         .env = {{"NATIVE_SKRIM_RUN_TIMEOUT", "30"}},
         .others = Others{.may_pass = true}},

        // 1 MiB on stdout while the deferred send waits for the poll's answer: the poll's stdout
        // is drained all the time, not only in the test's pauses, so the poll answers.
        {.name = "poll_floods_stdout_while_a_send_waits_for_it",
         .fault = "poll_floods_stdout_before_its_wake",
         .args = exact({deferred_test}),
         .passed = {deferred_test}},
        // 1 MiB on stderr before the poll registers, during the pause and the deliver that
        // follow its start: every poll child's outputs are read from its start, so it registers.
        {.name = "poll_floods_stderr_before_it_registers",
         .fault = "poll_floods_stderr_before_registering",
         .passed = {"native_poll_and_deliver", "native_spool_fallback", deferred_test},
         .others = Others{.may_pass = true}},
    };
}

std::string program_path(Program program) {
    return program == Program::bound_to_fake ? NATIVE_SKRIM_FAULTY : NATIVE_SKRIM_WITHOUT_SKRIM;
}

struct Outcome {
    process::Output output;
    std::vector<std::string> invocations;           // sorted
    std::vector<std::string> left_in_tmpdir;        // every entry below it, sorted
    std::map<std::string, std::string> left_files;  // the files among them, with their bytes
    std::string tmpdir;                             // its path, already deleted
};

std::vector<std::string> lines_of_file(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Runs the program in a sandbox of its own: a fresh TMPDIR for its isolated homes and a log of
// the fake's invocations. Its standard input stays open until it has exited, so a skrim run that
// inherited it instead of getting its own empty input would wait forever.
Outcome run_program(const Row& row) {
    const foundation::TempDir sandbox = foundation::TempDir::create();
    const auto tmpdir = sandbox.path() / "tmp";
    const auto log = sandbox.path() / "invocations.log";
    foundation::create_directories(tmpdir);

    process::Command command{program_path(row.program)};
    for (const std::string& arg : row.args) {
        command.arg(arg);
    }
    // The isolated homes' folder: TMPDIR on POSIX, TMP on Windows (GetTempPath).
    command.env("TMPDIR", tmpdir.string())
        .env("TMP", tmpdir.string())
        .env("FAKE_SKRIM_LOG", log.string());
    // The report's form and the skrim runs depend on the row alone, not on the caller's settings.
    for (const char* name :
         {"SKRIM_SESSION_ID", "SKRIM_TEST_BACKTRACE", "SKRIM_TEST_NOCAPTURE", "SKRIM_TEST_SHUFFLE",
          "SKRIM_TEST_SHUFFLE_SEED", "SKRIM_TEST_THREADS", "NATIVE_SKRIM_TRACE",
          "NATIVE_SKRIM_KEEP_HOME", "NATIVE_SKRIM_RUN_TIMEOUT"}) {
        command.env_remove(name);
    }
    if (row.fault.empty()) {
        command.env_remove("FAKE_SKRIM_FAULT");
    } else {
        command.env("FAKE_SKRIM_FAULT", std::string(row.fault));
    }
    for (const auto& [name, value] : row.env) {
        command.env(name, value);
    }
    process::Child child = command.spawn(process::StdinMode::piped);
    const auto held_stdin = child.take_stdin();
    Outcome outcome{child.wait_with_output(), lines_of_file(log), {}, {}, {}};
    std::sort(outcome.invocations.begin(), outcome.invocations.end());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmpdir)) {
        const std::string relative =
            std::filesystem::relative(entry.path(), tmpdir).generic_string();
        outcome.left_in_tmpdir.push_back(relative);
        if (entry.is_regular_file()) {
            outcome.left_files.emplace(relative, read_file(entry.path()));
        }
    }
    std::sort(outcome.left_in_tmpdir.begin(), outcome.left_in_tmpdir.end());
    outcome.tmpdir = tmpdir.string();
    return outcome;
}

std::vector<std::string> sorted(const std::vector<std::string_view>& names) {
    std::vector<std::string> result(names.begin(), names.end());
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

constexpr std::string_view backtrace_note =
    "\nnote: run with `SKRIM_TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// One failed test's captured output: the transcript (empty without tracing), the header
// "thread 'NAME' failed at FILE:LINE:COLUMN:", which must name the test and its scenario file,
// the failure report, and the closing note on backtraces.
struct CapturedFailure {
    std::string trace;
    std::string report;
    bool well_formed = true;
};

CapturedFailure failure_of(const ConsoleReport& report, std::string_view test) {
    const auto found = report.captured.find(std::string(test));
    if (found == report.captured.end()) {
        return {{}, "(no output in the failures section)", false};
    }
    const std::string& captured = found->second;
    const std::regex header("thread '" + std::string(test) + "' failed at " + source_of(test) +
                            ":[0-9]+:[0-9]+:\n");
    std::smatch match;
    if (!std::regex_search(captured, match, header)) {
        return {{}, "(unexpected header) " + captured, false};
    }
    std::string rest = match.suffix();
    if (!rest.ends_with(backtrace_note)) {
        return {match.prefix(), "(no closing note) " + rest, false};
    }
    rest.resize(rest.size() - backtrace_note.size());
    return {match.prefix(), rest};
}

std::string report_of(const ConsoleReport& report, std::string_view test) {
    CapturedFailure failure = failure_of(report, test);
    if (!failure.trace.empty()) {
        return "(output before the header) " + failure.trace + failure.report;
    }
    return failure.report;
}

// What the transcript must show of the run a report is about: the exit code of an equality
// failure, the system error of a start failure, or the start of the output text the report
// quotes; a report that quotes nothing needs some finished run.
std::string evidence_of(const std::string& report) {
    std::smatch match;
    if (std::regex_search(report, match, std::regex("\n  left: (-?[0-9]+)\n"))) {
        const int code = std::stoi(match[1]);
        return "  " + (code == killed_code() ? killed_status() : exited_status(code)) + " after ";
    }
    if (const auto error = report.find(": Os { "); error != std::string::npos) {
        return "  failed: " + report.substr(error + 2);
    }
    if (report.find(" (NATIVE_SKRIM_RUN_TIMEOUT) and was ended") != std::string::npos) {
        return "  ended at the time limit of ";
    }
    for (const std::string_view marker :
         {"got stdout: ", "captured stdout: ", "stdout captured: ", "got: ", "DEFERRED_NOTICE: "}) {
        const auto found = report.find(marker);
        if (found == std::string::npos) {
            continue;
        }
        // Up to what the transcript would escape.
        std::string text = report.substr(found + marker.size());
        const auto plain_end = std::find_if(text.begin(), text.end(), [](char c) {
            return c < 0x20 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x7F;
        });
        text.erase(plain_end, text.end());
        if (!text.empty()) {
            return text;
        }
        break;
    }
    return " after ";
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The tests a whole-suite row runs that it does not name: every test of the program that is
// neither named nor left out by one of the row's --skip filters (a test is left out when its
// name contains the filter).
std::vector<std::string_view> others_of(const Row& row) {
    std::vector<std::string_view> skipped;
    for (std::size_t i = 0; i < row.args.size(); i += 2) {
        EXPECT_EQ(row.args[i], "--skip") << "a whole-suite row takes --skip filters only";
        if (i + 1 < row.args.size()) {
            skipped.push_back(row.args[i + 1]);
        }
    }
    std::vector<std::string_view> others;
    for (const std::string& name : registry()) {
        const bool named =
            std::find(row.passed.begin(), row.passed.end(), name) != row.passed.end() ||
            std::any_of(row.failed.begin(), row.failed.end(),
                        [&](const Failure& failure) { return failure.test == name; });
        const bool left_out = std::any_of(
            skipped.begin(), skipped.end(),
            [&](std::string_view filter) { return name.find(filter) != std::string::npos; });
        if (!named && !left_out) {
            others.push_back(name);
        }
    }
    return others;
}

// The row with each test it does not name filled in: as the test ended when the row's rule
// accepts that, else as the rule would have it, so the comparisons that follow show the miss.
Row with_others_filled_in(Row row, const ConsoleReport& report) {
    const Others& rule = *row.others;
    const std::string expected_failure =
        "(a failure report matching: " + rule.failure_pattern + ")";
    for (const std::string_view test : others_of(row)) {
        if (contains(report.passed, test) && rule.may_pass) {
            row.passed.push_back(test);
            continue;
        }
        if (contains(report.failed, test) && !rule.failure_pattern.empty()) {
            const CapturedFailure failure = failure_of(report, test);
            if (failure.well_formed &&
                std::regex_match(failure.report, std::regex(rule.failure_pattern))) {
                row.failed.push_back({test, failure.report});
                continue;
            }
        }
        if (rule.failure_pattern.empty()) {
            row.passed.push_back(test);
        } else {
            row.failed.push_back({test, expected_failure});
        }
    }
    return row;
}

// gtest names a row by its name, not by its bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class FaultCatalogue : public testing::TestWithParam<Row> {};

// With tracing, every report stays as it is, and the transcript above it shows the failed run.
void check_row(Row row, bool traced) {
    if (traced) {
        row.env.emplace_back("NATIVE_SKRIM_TRACE", "1");
    }
    const Outcome outcome = run_program(row);
    const std::string console = foundation::utf8_lossy(outcome.output.stdout_bytes);
    SCOPED_TRACE("console report:\n" + console + "\nstderr:\n" +
                 foundation::utf8_lossy(outcome.output.stderr_bytes));
    const ConsoleReport report = parse_console_report(console);
    if (row.others) {
        row = with_others_filled_in(std::move(row), report);
    }

    std::vector<std::string_view> failed_names;
    for (const Failure& failure : row.failed) {
        failed_names.push_back(failure.test);
    }
    const std::size_t selected = row.passed.size() + failed_names.size();
    EXPECT_EQ(outcome.output.status.code_or_minus_one(), failed_names.empty() ? 0 : 101);
    EXPECT_EQ(report.running_line,
              "running " + std::to_string(selected) + (selected == 1 ? " test" : " tests"));
    EXPECT_EQ(sorted(report.passed), sorted(row.passed));
    EXPECT_EQ(sorted(report.failed), sorted(failed_names));
    EXPECT_EQ(report.failure_list, sorted(failed_names));
    for (const Failure& failure : row.failed) {
        if (!traced) {
            EXPECT_EQ(report_of(report, failure.test), failure.report) << "in " << failure.test;
            continue;
        }
        const CapturedFailure captured = failure_of(report, failure.test);
        EXPECT_EQ(captured.report, failure.report) << "in " << failure.test;
        EXPECT_TRUE(captured.trace.starts_with("[trace] home=")) << "in " << failure.test;
        EXPECT_NE(captured.trace.find(evidence_of(failure.report)), std::string::npos)
            << "in " << failure.test << ", the transcript lacks: " << evidence_of(failure.report);
    }
    std::ostringstream summary;
    summary << "test result: " << (failed_names.empty() ? "ok" : "FAILED") << ". "
            << row.passed.size() << " passed; " << failed_names.size()
            << " failed; 0 ignored; 0 measured; " << registry().size() - selected
            << " filtered out; finished in ";
    EXPECT_TRUE(report.summary_line.starts_with(summary.str())) << report.summary_line;
    EXPECT_TRUE(std::regex_match(
        report.summary_line.substr(std::min(summary.str().size(), report.summary_line.size())),
        std::regex("[0-9]+\\.[0-9]{2}s")))
        << report.summary_line;
    if (row.in_name_order) {
        EXPECT_TRUE(std::is_sorted(report.finished.begin(), report.finished.end()));
    }
    EXPECT_EQ(outcome.output.stderr_bytes, "");
    EXPECT_EQ(outcome.left_in_tmpdir, std::vector<std::string>{}) << "isolated homes left behind";
    if (row.invocations) {
        EXPECT_EQ(outcome.invocations, sorted(*row.invocations));
    }
}

TEST_P(FaultCatalogue, SuiteReportsExactly) {
    check_row(GetParam(), false);
}

TEST_P(FaultCatalogue, TracedSuiteReportsTheSameAndShowsTheFailedRun) {
    check_row(GetParam(), true);
}

// With NATIVE_SKRIM_KEEP_HOME=1 a failing test leaves its home as it was, named in the last
// line of its report; a passing test's home is still deleted.
TEST(KeptHome, OnlyAFailingTestKeepsItsHomeWithEverythingInIt) {
    const Row row{.name = "kept_home",
                  .fault = "more_near_misses",
                  .env = {{"NATIVE_SKRIM_KEEP_HOME", "1"}},
                  .args = exact({"native_list_one_verbose_full", "native_setup"})};
    const Outcome outcome = run_program(row);
    const std::string console = foundation::utf8_lossy(outcome.output.stdout_bytes);
    SCOPED_TRACE("console report:\n" + console);
    const ConsoleReport report = parse_console_report(console);
    EXPECT_EQ(report.passed, std::vector<std::string>{"native_setup"});
    ASSERT_EQ(report.failed, std::vector<std::string>{"native_list_one_verbose_full"});
    ASSERT_FALSE(outcome.left_in_tmpdir.empty());
    const std::string home = outcome.left_in_tmpdir.front();
    EXPECT_EQ(report_of(report, "native_list_one_verbose_full"),
              "verbose list should contain 'pending=0', got: ACTIVE:listvb pending=1\n"
              "{\"skrim_id\":\"listvb\"}\n"
              "\nisolated home kept at " +
                  (std::filesystem::path(outcome.tmpdir) / home).string());
    const std::string perch = home + "/.kiv/skrimery/listvb";
    EXPECT_EQ(outcome.left_in_tmpdir,
              (std::vector<std::string>{
                  home, home + "/.claude", home + "/.claude/LIVE_AGENT_IDS.json",
                  home + "/.claude/settings.json", home + "/.kiv", home + "/.kiv/skrimery", perch,
                  perch + "/inbox", perch + "/info.json", perch + "/ready"}));
    EXPECT_EQ(outcome.left_files.at(home + "/.claude/LIVE_AGENT_IDS.json"),
              R"({"ids":[],"last_used":""})");
    EXPECT_EQ(outcome.left_files.at(perch + "/ready"), "");
    EXPECT_TRUE(
        outcome.left_files.at(perch + "/info.json").starts_with(R"({"skrim_id":"listvb","pid":)"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultCatalogue, testing::ValuesIn(catalogue()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace fault_injection
