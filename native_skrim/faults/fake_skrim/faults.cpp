// The faults the fake skrim can show, by name. Each fault is one small twist of the
// real tool, or scripted answers where the suite's report must quote the exact output.
#include "faults.hpp"

#include <cstddef>
#include <string>

namespace fake_skrim {
namespace {

// Marker files under the isolated home through which scripted commands pace each other.
constexpr std::string_view woken = "fake_skrim_woken";
constexpr std::string_view delivered = "fake_skrim_delivered";
constexpr std::string_view queued = "fake_skrim_queued";
constexpr std::string_view answered = "fake_skrim_answered";

// More than a pipe holds: 1 MiB of one log line.
std::string lines_of(std::string_view line) {
    std::string text;
    while (text.size() < (std::size_t{1} << 20)) {
        text.append(line);
    }
    return text;
}

// A talkative log on stdout.
std::string_view log_flood() {
    static const std::string lines = lines_of("parent: deferred message queued, poll stays idle\n");
    return lines;
}

// A talkative log on stderr, written before the poll has registered.
std::string_view startup_log_flood() {
    static const std::string lines = lines_of("poll: opening the spool, checking every perch\n");
    return lines;
}

// The deferred-send test against a scripted poll: the deferred send is accepted, the normal send
// wakes whatever waits for the marker.
Fault deferred_send(std::string_view name, Script poll,
                    Script deferred = {err("QUEUED:parent\n")}) {
    return {name,
            {{"poll parent --setup --once", std::move(poll)},
             {"send parent notifier --deferred", std::move(deferred)},
             {"send parent notifier", {touch(woken), err("SENT:parent\n")}}}};
}

const std::vector<Fault>& table() {
    static const std::vector<Fault> all{
        // Every command's report lands on stdout, so each stderr check reads an empty text.
        {"stderr_on_stdout", {{"*", {reference({stderr_to_stdout()})}}}},
        // Every command fails, or every command succeeds, whatever it did.
        {"every_exit_1", {{"*", {reference({exit_code(1)})}}}},
        {"every_exit_0", {{"*", {reference({exit_code(0)})}}}},
        // stop reports its token, then is killed.
        {"stop_killed",
         {{"stop nosuchid", {err("STOPPED:nosuchid\n"), killed()}},
          {"stop --all", {err("STOPPED:all\n"), killed()}}}},
        // The token in lower case is not the token.
        {"stop_all_lower_case", {{"stop --all", {err("stopped:all\n")}}}},
        // More than a pipe holds, on both streams, after the real answer.
        {"floods_both_streams",
         {{"setup testid", {reference(), flood(1 << 20)}},
          {"poll spooltest --once", {reference(), flood(1 << 20)}}}},
        // One near miss per check: each answer is wrong in one detail.
        {"near_misses",
         {{"setup testid", {err("READY:testid\n")}},  // no ready marker when it exits
          {"stop nosuchid", {err("STOPPED: nosuchid\n")}},
          {"reply target replier", {err("REPLIED to target\n")}},
          {"deliver nosuchid fromid", {err("NO_PERCH:nosuch\xffid\n"), exit_with(1)}},
          {"list", {err("ACTIVE:listone pending=0\n")}},
          {"list --verbose", {err("ACTIVE:listvb pending=0 skrim_id=listvb\n")}},
          {"session-resume", {err("testbird\n")}},
          {"live commune communer", {err("Usage: skrim live commune <id>\n"), exit_with(2)}},
          {"live commune hello",
           {err("error: missing id\nusage: skrim live commune <id>\n"), exit_with(2)}},
          {"live psyche-download",
           {err("Could not determine your perch\nUsage: skrim live psyche-download <id>\n"),
            exit_with(1)}},
          {"live signoff true", {err("could not determine your perch\n"), exit_with(1)}},
          {"deliver targetid", {err("Could not determine your perch\n"), exit_with(1)}},
          {"send sometarget", {err("NO_PERCH:sometarget\n"), exit_with(1)}},
          {"reply sometarget", {err("Usage: skrim reply <target> <my_id>\n"), exit_with(1)}},
          {"reboot", {err("Usage: skrim reboot <id>\n"), exit_with(2)}}}},
        {"more_near_misses",
         {{"list", {err("ACTIVE:listone {\"skrim_id\":\"listone\"}\n")}},
          {"list --verbose", {err("ACTIVE:listvb pending=1\n{\"skrim_id\":\"listvb\"}\n")}},
          {"session-resume", {out("testbird-w1\n")}},
          {"live commune hello", {err("Usage: skrim live commune <id>\n"), exit_with(2)}}}},
        // Answers that look wrong but are right.
        {"borderline_answers",
         {{"setup testid",
           {read_stdin(), err("starting perch\nperch READY:testid (pid 4242)\n"),
            touch(".kiv/skrimery/testid/ready")}},
          {"stop nosuchid", {err("STOPPED:nosuchid\n"), exit_with(1)}},
          {"deliver replier target", {exit_with(1)}},
          {"reply target replier",
           {err("REPLIED\nNO_MESSAGES: nothing to reply to\n"), exit_with(1)}},
          {"deliver nosuchid fromid",
           {err("\xff\xfe sender fromid has no perch either\nNO_PERCH:nosuchid\n"), exit_with(1)}},
          {"list",
           {err("No online listeners. Pass --all to include offline.\n"
                "ACTIVE:listone (skrim_id listone)\n")}},
          {"list --verbose",
           {err("ACTIVE:listvb\n  pending=0\n  {\"skrim_id\":\"listvb\",\"pid\":1}\n")}},
          {"session-resume",
           {out("resuming testbird\n"), err("skipping testbird-w1 (worker)\n"), exit_with(3)}},
          {"live commune communer",
           {out("Usage: skrim live commune <id>\n"), err("usage: see --help\n"), exit_with(2)}},
          {"live commune hello", {out("Usage: skrim live commune <id>\n"), exit_with(1)}},
          {"live psyche-download",
           {err("usage: hint\nCould not determine your perch\n"), exit_with(1)}},
          {"live signoff true",
           {err("Could not determine your perch (pass an id)\n"), exit_with(1)}},
          {"deliver targetid",
           {err("error: Could not determine your perch; without one, use skrim send\n"),
            exit_with(1)}}}},
        // Polls that print their messages on stderr only.
        {"poll_prints_on_stderr", {{"poll *", {reference({stdout_to_stderr()})}}}},
        {"poll_misses_the_message",
         {{"poll p2ptest --setup --once", {out("hello via udp\n")}},
          {"deliver p2ptest sender", {err("SENT:p2ptest\n")}},
          {"poll spooltest --once", {out("__REPLY_TO__:sender\nspooled\n")}}}},
        {"poll_borderline_answers",
         {{"poll p2ptest --setup --once",
           {out("waiting on p2ptest\n"), await_file(delivered, 5000),
            out("from sender: hello via tcp"), exit_with(4)}},
          {"deliver p2ptest sender",
           {touch(delivered), err("warning: slow path\nSENT:p2ptest\n"), exit_with(1)}},
          {"poll spooltest --once", {out("__REPLY_TO__:sender2\n"), exit_with(2)}}}},
        // A poll watched while a deferred and then a normal message are sent to it.
        deferred_send("deferred_printed_early",
                      {pause(700), out("DEFERRED_NOTICE\n"), await_file(woken, 4000)}),
        deferred_send("poll_ends_early", {out("listening on parent\n"), pause(300), exit_with(0)}),
        deferred_send("poll_never_wakes", {out("waiting for messages\n"), pause(10000)}),
        deferred_send(
            "poll_fails_after_wake",
            {await_file(woken, 5000), out("REAL_MESSAGE\nDEFERRED_NOTICE\n"), exit_with(1)}),
        deferred_send("poll_killed_after_wake", {await_file(woken, 5000), killed()}),
        deferred_send("poll_drops_deferred",
                      {await_file(woken, 5000),
                       out("__REPLY_TO__:notifier\r\nREAL_MESSAGE\r\nend of messages")}),
        deferred_send(
            "poll_invalid_utf8_line",
            {await_file(woken, 5000), out("DEFERRED_NOTICE\n\xc3\x28 garbled\nREAL_MESSAGE\n")}),
        deferred_send("poll_wakes_in_reverse_order",
                      {await_file(woken, 5000), out("DEFERRED_NOTICE\r\nREAL_MESSAGE")}),
        deferred_send("deferred_send_refused", {await_file(woken, 3000)},
                      {err("NO_PERCH:parent\n"), exit_with(1)}),
        // Commands that never finish: one that never exits, one whose outputs a process it
        // started keeps open after it has exited, polls that never end.
        {"setup_never_exits", {{"setup testid", {err("setting up testid\n"), hang()}}}},
        {"setup_leaves_a_holder",
         {{"setup testid",
           {err("READY:testid\n"), touch(".kiv/skrimery/testid/ready"), hold_outputs()}}}},
        {"poll_never_ends",
         {{"poll p2ptest --setup --once", {err("READY:p2ptest\n"), hold_outputs(), hang()}},
          {"deliver p2ptest sender", {err("SENT:p2ptest\n")}}}},
        deferred_send("deferred_poll_never_ends", {out("waiting for messages\n"), hang()}),
        // Every test it is given waits for ever, in a run or a poll child, with processes that
        // hold their outputs: what an interrupt must end.
        {"everything_hangs",
         {{"setup testid", {hold_outputs(), hang()}},
          {"stop nosuchid", {err("STOPPED:nosuchid\n"), hold_outputs()}},
          {"poll p2ptest --setup --once", {hold_outputs(), hang()}},
          {"deliver p2ptest sender", {hang()}}}},
        // The deferred send waits up to 3 s for the poll's answer; the poll logs 1 MiB to stdout
        // before it answers, so it stalls unless its stdout is read while the send runs.
        deferred_send("poll_floods_stdout_before_its_wake",
                      {await_file(queued, 5000), out(log_flood()), touch(answered),
                       await_file(woken, 5000), out("REAL_MESSAGE\nDEFERRED_NOTICE\n")},
                      {touch(queued), require_file(answered, 3000), err("QUEUED:parent\n")}),
        // Every poll logs 1 MiB to stderr before it registers, then is the real poll: it stalls
        // before registering unless its stderr is read from its start.
        {"poll_floods_stderr_before_registering",
         {{"poll *", {err(startup_log_flood()), reference()}}}},
    };
    return all;
}

}  // namespace

std::span<const Fault> faults() {
    return table();
}

}  // namespace fake_skrim
