/*
 * Writes each event as one JSON object on a line of its own, flushed at once so that a reader can
 * follow the run as it happens. The objects are put together by hand from string pieces: names,
 * messages and output go through the quoting helper, which escapes them and adds the quotation
 * marks, while numbers and fixed words are inserted directly. No event relies on one written
 * before it.
 */
#include "report/json_formatter.hpp"

#include "text/number_formatting.hpp"
#include "text/text_escaping.hpp"

namespace harness {

namespace {

std::string quoted(std::string_view text) {
    std::string result = "\"";
    result += json_escape(text);
    result += '"';
    return result;
}

}  // namespace

void JsonFormatter::write_line(const std::string& object) {
    out_ << object << '\n';
    out_.flush();
}

void JsonFormatter::run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    std::string line =
        R"({ "type": "suite", "event": "started", "test_count": )" + std::to_string(test_count);
    // Without a seed the key is left out altogether rather than written as null.
    if (shuffle_seed) {
        line += R"(, "shuffle_seed": )" + std::to_string(*shuffle_seed);
    }
    write_line(line + " }");
}

void JsonFormatter::test_started(const TestEntry& test) {
    write_line(R"({ "type": "test", "event": "started", "name": )" + quoted(test.name) + " }");
}

void JsonFormatter::test_running_long(const TestEntry& test) {
    // This event only says that the test is running long. A broken time limit is reported by
    // test_finished, as `failed` with a reason.
    write_line(R"({ "type": "test", "event": "timeout", "name": )" + quoted(test.name) + " }");
}

void JsonFormatter::test_finished(const CompletedTest& result) {
    // A benchmark has its own object shape, without an `event` key, and leaves here, so its
    // execution time and captured output are not written. Its case in the switch below is
    // therefore not reached.
    if (result.outcome == TestOutcome::benchmarked) {
        write_line(R"({ "type": "bench", "name": )" + quoted(result.entry.name) +
                   R"(, "median": )" + std::to_string(result.bench.median_ns) +
                   R"(, "deviation": )" + std::to_string(result.bench.deviation_ns) + " }");
        return;
    }
    std::string event;
    std::string extra;
    switch (result.outcome) {
        case TestOutcome::passed:
            event = "ok";
            break;
        case TestOutcome::failed:
            event = "failed";
            break;
        case TestOutcome::failed_with_message:
            event = "failed";
            extra = R"(, "message": )" + quoted(result.message);
            break;
        // Readers tell this from other failures by the `reason` key, as the event is the same
        // `failed`.
        case TestOutcome::failed_time_limit:
            event = "failed";
            extra = R"(, "reason": "time limit exceeded")";
            break;
        case TestOutcome::ignored:
            event = "ignored";
            // An empty reason omits the key here, whereas test_listed writes `ignore_message` even
            // when it is empty.
            if (!result.entry.attributes.ignore_reason.empty()) {
                extra = R"(, "message": )" + quoted(result.entry.attributes.ignore_reason);
            }
            break;
        case TestOutcome::benchmarked:
            break;
    }
    // The object stays open until the last statement. A passing test `a` with no time or output to
    // show ends up as `{ "type": "test", "name": "a", "event": "ok" }`.
    std::string line = R"({ "type": "test", "name": )" + quoted(result.entry.name) +
                       R"(, "event": ")" + event + "\"";
    // An ignored test has no meaningful duration, so it gets no `exec_time` even when times are
    // asked for.
    if (settings_.time && result.outcome != TestOutcome::ignored) {
        line += R"(, "exec_time": )" + seconds_shortest(result.exec_time);
    }
    // Output of a passing test is shown only on request; other outcomes carry it whenever there is
    // some.
    const bool show_stdout = settings_.show_output || result.outcome != TestOutcome::passed;
    if (show_stdout && !result.output.empty()) {
        line += R"(, "stdout": )" + quoted(result.output);
    }
    // The message or reason goes last, after time and output. Each optional piece begins with its
    // own comma, so any of them can be absent.
    write_line(line + extra + " }");
}

void JsonFormatter::run_finished(const RunSummary& summary) {
    write_line(R"({ "type": "suite", "event": ")" +
               std::string(summary.success() ? "ok" : "failed") + R"(", "passed": )" +
               std::to_string(summary.passed) + R"(, "failed": )" + std::to_string(summary.failed) +
               R"(, "ignored": )" + std::to_string(summary.ignored) + R"(, "measured": )" +
               std::to_string(summary.measured) + R"(, "filtered_out": )" +
               std::to_string(summary.filtered_out) + R"(, "exec_time": )" +
               seconds_shortest(summary.exec_time) + " }");
}

void JsonFormatter::list_started() {
    write_line(R"({ "type": "suite", "event": "discovery" })");
}

void JsonFormatter::test_listed(const TestEntry& test) {
    const bool benchmark = test.attributes.type == EntryType::benchmark;
    write_line(R"({ "type": ")" + std::string(benchmark ? "bench" : "test") +
               R"(", "event": "discovered", "name": )" + quoted(test.name) + R"(, "ignore": )" +
               (test.attributes.ignored ? "true" : "false") + R"(, "ignore_message": )" +
               quoted(test.attributes.ignore_reason) + " }");
}

void JsonFormatter::list_finished(const ListSummary& summary) {
    // Ignored entries are already counted under their type, so they are not added to the total: 3
    // tests and 1 benchmark, 2 of them ignored, give a total of 4.
    write_line(R"({ "type": "suite", "event": "completed", "tests": )" +
               std::to_string(summary.tests) + R"(, "benchmarks": )" +
               std::to_string(summary.benchmarks) + R"(, "total": )" +
               std::to_string(summary.tests + summary.benchmarks) + R"(, "ignored": )" +
               std::to_string(summary.ignored) + " }");
}

}  // namespace harness
