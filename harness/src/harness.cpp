/*
 * Turns a command line into a listing or a test run and gives back the program's exit status.
 * test_main parses the options first and answers help, version and listing early; a real run then
 * passes through the environment check, interrupt handling, thread count, log and shuffle. One
 * Options object feeds the settings of both the formatter and the scheduler. Results reach the
 * formatter, the summary and the log through a ReportListener, and the summary decides the status.
 */
#include "harness/harness.hpp"

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/help_text.hpp"
#include "failure/backtrace.hpp"
#include "report/report_formatter.hpp"
#include "report/report_listener.hpp"
#include "report/result_log.hpp"
#include "report/run_summary.hpp"
#include "run/program_setup.hpp"
#include "run/scheduler.hpp"
#include "run/selection.hpp"
#include "run/shuffle.hpp"
#include "run/standard_streams.hpp"

namespace harness {

namespace {

// Used for errors that prevent a run and for runs with failed tests alike, so the status alone
// doesn't tell them apart.
constexpr int failure_status = 101;

int report_error(const std::string& message) {
    write_to_stderr("error: " + message + "\n");
    return failure_status;
}

// An ignored entry counts twice, once by its type and once as ignored: two tests, one of them
// ignored, and a benchmark give tests 2, benchmarks 1, ignored 1.
void list_tests(const Selection& selection, ReportFormatter& formatter) {
    ListSummary summary;
    formatter.list_started();
    for (const TestEntry& test : selection.tests) {
        formatter.test_listed(test);
        if (test.attributes.type == EntryType::benchmark) {
            ++summary.benchmarks;
        } else {
            ++summary.tests;
        }
        if (test.attributes.ignored) {
            ++summary.ignored;
        }
    }
    formatter.list_finished(summary);
}

}  // namespace

// Builds its own Environment on each call, so the prefix in ProgramSettings plays no part here.
bool is_switched_on(std::string_view variable_name) {
    // Without a prefix a role is the variable's whole name.
    return Environment("", process_variables()).is_switched_on(variable_name);
}

int test_main(int argc, const char* const* argv, std::span<const TestEntry> registry,
              const ProgramSettings& settings) {
    // Output often goes to a pipe whose reader may leave early (see program_setup.hpp).
    set_up_program();
    const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "test";
    // With argc 3 this holds argv[1] and argv[2]; with argc 0 both ends are argv and the list is
    // empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const Environment environment(std::string(settings.environment_prefix), process_variables());

    const ErrorOr<Options> parsed = parse_command_line(arguments, environment);
    if (!parsed.ok()) {
        return report_error(parsed.error().message);
    }
    // Refers into `parsed`, which must therefore outlive every use of the options.
    const Options& options = parsed.value();
    set_backtrace_capture(environment.is_switched_on(variable::backtrace));
    // Help wins when both help and version are asked for.
    if (options.help) {
        write_to_stdout(help_text(program, environment, settings.help));
        return 0;
    }
    if (options.version) {
        write_to_stdout(std::string(settings.version));
        return 0;
    }
    if (options.logfile) {
        write_to_stderr("warning: `--logfile` is deprecated\n");
    }

    // Declared before the stream and the formatters that write through it, so it is destroyed
    // after them.
    StdoutStreambuf stdout_buffer;
    std::ostream report_stream(&stdout_buffer);
    Selection selection = select_tests(registry, options.selection);

    // Returns before the environment check and the log, so a listing neither fails on them nor
    // empties a log file.
    if (options.list) {
        const auto formatter = options.format->make(report_stream, FormatterSettings{});
        list_tests(selection, *formatter);
        return 0;
    }

    if (settings.check_environment != nullptr) {
        if (const ErrorOr<void> checked = settings.check_environment(); !checked.ok()) {
            return report_error(checked.error().message);
        }
    }
    // Before the first thread of the run starts.
    if (settings.on_interrupt != nullptr) {
        end_on_interrupt(settings.on_interrupt);
    }

    // hardware_concurrency may return 0 when the count is unknown.
    const auto threads =
        resolve_thread_count(options, environment, std::thread::hardware_concurrency());
    if (!threads.ok()) {
        return report_error(threads.error().message);
    }
    const std::size_t concurrency = threads.value();

    // Without --logfile it stays unopened, and record then returns at once.
    ResultLog log;
    if (options.logfile) {
        if (const auto opened = log.open(*options.logfile); !opened.ok()) {
            return report_error(opened.error().message);
        }
    }

    // An empty seed keeps the selection's order; otherwise run_started receives the seed too, so
    // the report can show it.
    const std::optional<std::uint64_t> seed =
        shuffle_seed_for(options.shuffle, options.shuffle_seed, clock_shuffle_seed());
    if (seed) {
        shuffle_tests(selection.tests, *seed);
    }

    FormatterSettings formatter_settings;
    formatter_settings.use_color =
        resolve_color(options, environment, concurrency, stdout_is_terminal());
    formatter_settings.multithreaded = concurrency > 1;
    formatter_settings.show_output = options.show_output;
    formatter_settings.time = options.time_limits;
    const auto formatter = options.format->make(report_stream, formatter_settings);

    SchedulerSettings scheduler_settings;
    scheduler_settings.concurrency = concurrency;
    scheduler_settings.fail_fast = options.fail_fast;
    scheduler_settings.run_tests = options.run_tests;
    scheduler_settings.run_benchmarks = options.run_benchmarks;
    scheduler_settings.stack_size = resolve_stack_size(environment);
    scheduler_settings.runner.capture = !options.no_capture;
    scheduler_settings.runner.backtrace = backtrace_capture_enabled();
    scheduler_settings.runner.backtrace_variable = environment.name(variable::backtrace);
    // The formatter gets the limits regardless; only with ensure_time does the runner get them as
    // well.
    if (options.ensure_time) {
        scheduler_settings.runner.ensure_time = options.time_limits;
    }

    RunSummary summary;
    summary.total = selection.tests.size();
    summary.filtered_out = selection.filtered_out;
    formatter->run_started(selection.tests.size(), seed);
    ReportListener listener(*formatter, summary, log);
    const auto start = std::chrono::steady_clock::now();
    run_scheduled(selection.tests, scheduler_settings, listener);
    // Set before run_finished, which reads the summary.
    summary.exec_time = std::chrono::steady_clock::now() - start;
    formatter->run_finished(summary);
    // Success means no failures, so a run that selected no tests also returns 0.
    return summary.success() ? 0 : failure_status;
}

}  // namespace harness
