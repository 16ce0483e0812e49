/*
 * Checks how command-line arguments and environment variables become Options, and how thread
 * count, stack size and colour are then resolved from them. Most tests walk a table of rows, each
 * traced so that a failure names its input. The variables come from a map through
 * fake_environment, so a row states the environment it is judged by. PrintTo stands in namespace
 * harness, outside the unnamed one, because GoogleTest finds it by argument-dependent lookup on
 * Options.
 */
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/fake_environment.hpp"

namespace harness {

// Readable failure messages for option mismatches.
void PrintTo(const Options& o, std::ostream* out) {
    // Quotes each item, so that an empty one or one with spaces stays visible: "a" and "b" print
    // as ['a' 'b' ].
    auto list = [](const std::vector<std::string>& items) {
        std::string text = "[";
        for (const auto& item : items) {
            text += "'" + item + "' ";
        }
        return text + "]";
    };
    *out << "{help=" << o.help << " version=" << o.version << " list=" << o.list
         << " exact=" << o.selection.exact << " filters=" << list(o.selection.filters)
         << " skip=" << list(o.selection.skip)
         << " threads=" << (o.test_threads ? std::to_string(*o.test_threads) : "-")
         << " no_capture=" << o.no_capture << " show_output=" << o.show_output
         << " format=" << o.format->name << " color=" << static_cast<int>(o.color)
         << " run_ignored=" << static_cast<int>(o.selection.run_ignored)
         << " run_tests=" << o.run_tests << " run_benchmarks=" << o.run_benchmarks
         << " logfile=" << o.logfile.value_or("-") << " fail_fast=" << o.fail_fast
         << " in_process=" << o.force_run_in_process
         << " exclude_should_fail=" << o.selection.exclude_should_fail
         << " report_time=" << o.report_time << " ensure_time=" << o.ensure_time
         << " time_limits=" << o.time_limits.has_value() << " shuffle=" << o.shuffle
         << " seed=" << (o.shuffle_seed ? std::to_string(*o.shuffle_seed) : "-") << "}";
}

namespace {

using Variables = std::map<std::string, std::string>;

// With no variables given, the environment handed over is an empty map, so a row that names none
// tests the arguments alone.
ErrorOr<Options> parse(const std::vector<std::string>& arguments, const Variables& variables = {}) {
    return parse_command_line(arguments, testing::fake_environment(variables));
}

// A row that must parse. It states only what differs from a default Options.
struct OptionsCase {
    std::vector<std::string> arguments;
    Variables variables;
    // The default object is passed in to be changed, so a new option with a default needs no edit
    // in the existing rows.
    std::function<void(Options&)> expect;  // applied to the default options
};

// Each row compares the complete Options, so an argument that also changes an unrelated field
// fails as surely as one that is not understood.
TEST(CommandLine, GivesTheOptionsAsked) {
    using std::chrono::milliseconds;
    // An empty lambda says that the input leaves the defaults: so do --test, --color auto, and -q
    // followed by --format pretty, where the explicit format wins. TOOL_TEST_NOCAPTURE counts when
    // set to "1" and also when set but empty; only the "0" row leaves capture on. --bench turns
    // the tests off unless --test is given too. Once help is asked for, a bad --color value or
    // --shuffle without -Z is no longer an error.
    const std::vector<OptionsCase> cases{
        {{}, {}, [](Options&) {}},
        {{"foo", "bar"},
         {},
         [](Options& o) {
             // Words that are not options become filters, in the order given.
             o.selection.filters = {"foo", "bar"};
         }},
        {{"--exact", "foo"},
         {},
         [](Options& o) { o.selection.exact = true, o.selection.filters = {"foo"}; }},
        {{"--skip", "a", "x", "--skip=b"},
         {},
         [](Options& o) {
             // A value may follow its option as the next argument or after '='. Both skips are
             // collected in order, while the "x" between them belongs to no option and becomes a
             // filter.
             o.selection.skip = {"a", "b"}, o.selection.filters = {"x"};
         }},
        {{"--test-threads", "4"}, {}, [](Options& o) { o.test_threads = 4; }},
        {{"--test-threads=+7"}, {}, [](Options& o) { o.test_threads = 7; }},
        {{"--no-capture"}, {}, [](Options& o) { o.no_capture = true; }},
        {{"--nocapture"}, {}, [](Options& o) { o.no_capture = true; }},
        {{}, {{"TOOL_TEST_NOCAPTURE", "1"}}, [](Options& o) { o.no_capture = true; }},
        {{}, {{"TOOL_TEST_NOCAPTURE", ""}}, [](Options& o) { o.no_capture = true; }},
        {{}, {{"TOOL_TEST_NOCAPTURE", "0"}}, [](Options&) {}},
        {{"--show-output"}, {}, [](Options& o) { o.show_output = true; }},
        {{"-q"}, {}, [](Options& o) { o.format = find_report_format("terse"); }},
        {{"--quiet"}, {}, [](Options& o) { o.format = find_report_format("terse"); }},
        {{"-q", "--format", "pretty"}, {}, [](Options&) {}},
        {{"--format=terse"}, {}, [](Options& o) { o.format = find_report_format("terse"); }},
        {{"-Z", "unstable-options", "--format", "json"},
         {},
         [](Options& o) { o.format = find_report_format("json"); }},
        {{"-Zunstable-options", "--format=junit"},
         {},
         [](Options& o) { o.format = find_report_format("junit"); }},
        {{"--color", "always"}, {}, [](Options& o) { o.color = ColorChoice::always; }},
        {{"--color=never"}, {}, [](Options& o) { o.color = ColorChoice::never; }},
        {{"--color", "auto"}, {}, [](Options&) {}},
        {{"--ignored"}, {}, [](Options& o) { o.selection.run_ignored = RunIgnored::only; }},
        {{"--include-ignored"}, {}, [](Options& o) { o.selection.run_ignored = RunIgnored::yes; }},
        {{"--test"}, {}, [](Options&) {}},
        {{"--bench"}, {}, [](Options& o) { o.run_benchmarks = true, o.run_tests = false; }},
        {{"--bench", "--test"}, {}, [](Options& o) { o.run_benchmarks = true; }},
        {{"--logfile", "run.log"}, {}, [](Options& o) { o.logfile = "run.log"; }},
        {{"--list", "stop"}, {}, [](Options& o) { o.list = true, o.selection.filters = {"stop"}; }},
        {{"-h"}, {}, [](Options& o) { o.help = true; }},
        {{"--help", "--shuffle", "--color", "pink"}, {}, [](Options& o) { o.help = true; }},
        {{"-qh"}, {}, [](Options& o) { o.help = true; }},
        // --version, like --help, runs nothing: the rest is only parsed; --help wins.
        {{"--version"}, {}, [](Options& o) { o.version = true; }},
        {{"--list", "stop", "--version", "--color", "pink", "-Z", "nightly"},
         {},
         [](Options& o) { o.version = true; }},
        {{"--version", "-h"}, {}, [](Options& o) { o.help = true; }},
        {{"-Z", "unstable-options", "--fail-fast", "--force-run-in-process",
          "--exclude-should-panic"},
         {},
         [](Options& o) {
             // One -Z unstable-options is enough for all the experimental options after it.
             o.fail_fast = true, o.force_run_in_process = true,
             o.selection.exclude_should_fail = true;
         }},
        {{"-Z", "unstable-options", "--report-time"},
         {},
         [](Options& o) { o.report_time = true, o.time_limits = TimeLimits{}; }},
        {{"-Z", "unstable-options", "--ensure-time"},
         {{"TOOL_TEST_TIME_UNIT", "10,20"}, {"TOOL_TEST_TIME_DOCTEST", "0,0"}},
         [](Options& o) {
             // The optional has to hold a TimeLimits before the lines below reach into it with ->.
             // The limits they do not set keep their defaults, as no variable is given for them
             // here.
             o.ensure_time = true, o.time_limits = TimeLimits{};
             // The variable's two numbers are the warning and the critical limit, in milliseconds:
             // "10,20" warns from 10 and is critical from 20.
             o.time_limits->unit = {milliseconds(10), milliseconds(20)};
             // Equal limits are accepted, even both zero; only a first number above the second is
             // refused, as the error table shows.
             o.time_limits->documentation = {milliseconds(0), milliseconds(0)};
         }},
        // Limits past the longest elapsed time that can be measured are held at it.
        {{"-Z", "unstable-options", "--report-time"},
         {{"TOOL_TEST_TIME_UNIT", "1,18446744073709551615"}},
         [](Options& o) {
             // Only the critical limit is too large in this row; the warning limit of 1 ms must
             // come through unchanged.
             o.report_time = true, o.time_limits = TimeLimits{};
             // The cast rounds down to whole milliseconds: with 64-bit nanoseconds the maximum of
             // 9223372036854775807 ns becomes 9223372036854 ms. The 18446744073709551615 ms asked
             // for lies far above that, although it still fits in 64 unsigned bits.
             o.time_limits->unit = {milliseconds(1), std::chrono::duration_cast<milliseconds>(
                                                         std::chrono::nanoseconds::max())};
         }},
        // The time variables only count with the time options.
        {{}, {{"TOOL_TEST_TIME_UNIT", "garbage"}}, [](Options&) {}},
        {{"-Z", "unstable-options", "--shuffle"}, {}, [](Options& o) { o.shuffle = true; }},
        {{"-Z", "unstable-options", "--shuffle-seed", "42"},
         {},
         [](Options& o) { o.shuffle_seed = 42; }},
        {{"-Z", "unstable-options", "--shuffle-seed", "18446744073709551615"},
         {},
         [](Options& o) { o.shuffle_seed = 18446744073709551615ULL; }},
        // The shuffle variables count only where experimental options are allowed.
        {{}, {{"TOOL_TEST_SHUFFLE", "1"}, {"TOOL_TEST_SHUFFLE_SEED", "bad"}}, [](Options&) {}},
        {{"-Z", "unstable-options"},
         {{"TOOL_TEST_SHUFFLE", "1"}},
         [](Options& o) { o.shuffle = true; }},
        {{"-Z", "unstable-options"}, {{"TOOL_TEST_SHUFFLE", "0"}}, [](Options&) {}},
        {{"-Z", "unstable-options"},
         {{"TOOL_TEST_SHUFFLE_SEED", "7"}},
         [](Options& o) { o.shuffle_seed = 7; }},
        {{"-Z", "unstable-options", "--shuffle-seed", "3"},
         {{"TOOL_TEST_SHUFFLE_SEED", "bad"}},
         [](Options& o) { o.shuffle_seed = 3; }},
        {{"--", "--list", "-q"},
         {},
         [](Options& o) {
             // After "--" everything is a filter, so neither list nor the terse format may be set
             // here.
             o.selection.filters = {"--list", "-q"};
         }},
        {{"-"}, {}, [](Options& o) { o.selection.filters = {"-"}; }},
    };
    for (const OptionsCase& row : cases) {
        std::string line;
        for (const auto& argument : row.arguments) {
            line += argument + " ";
        }
        // Names the row in every failure reported until the end of this pass of the loop.
        SCOPED_TRACE("arguments: " + line);
        // Made anew for each row, so that no row sees what an earlier one changed.
        Options expected;
        row.expect(expected);
        const auto parsed = parse(row.arguments, row.variables);
        // value() may only be read after success. A failed ASSERT leaves the whole test, so the
        // rows after this one are not tried, whereas a failed EXPECT below lets the loop go on.
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(parsed.value(), expected);
    }
}

// A row that must be refused, with the complete message expected.
struct ErrorCase {
    std::vector<std::string> arguments;
    Variables variables;
    std::string message;
};

TEST(CommandLine, RefusesInvalidCommandLinesWithTheirMessage) {
    // The common end of the messages for experimental options and formats; the rows put the option
    // or format in front of it.
    const std::string needs_z = " is experimental and needs -Z unstable-options";
    // Some rows fix which fault is named, or how. An unknown option is quoted without its value,
    // so --frobnicate=3 reads like --frobnicate, and in a cluster such as -qx only the unknown
    // letter is quoted. -q and --quiet are one option, so giving both is a repetition. A wrong -Z
    // value is reported ahead of the --shuffle that lacked permission because of it. Unlike
    // --color pink, an unknown option is refused even beside --version.
    const std::vector<ErrorCase> cases{
        {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "many"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in "
         "string)"},
        {{"--test-threads", "-1"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in "
         "string)"},
        {{"--test-threads="},
         {},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from "
         "empty string)"},
        {{"--test-threads", "18446744073709551616"},
         {},
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--color", "blue"}, {}, "argument for --color must be auto, always, or never (was blue)"},
        {{"--color="}, {}, "argument for --color must be auto, always, or never (was )"},
        {{"--format", "xml"},
         {},
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"-Z", "unstable-options", "--shuffle-seed", "x1"},
         {},
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"--ignored", "--include-ignored"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--fail-fast"}, {}, "the option --fail-fast" + needs_z},
        {{"--force-run-in-process"}, {}, "the option --force-run-in-process" + needs_z},
        {{"--exclude-should-panic"}, {}, "the option --exclude-should-panic" + needs_z},
        {{"--report-time"}, {}, "the option --report-time" + needs_z},
        {{"--ensure-time"}, {}, "the option --ensure-time" + needs_z},
        {{"--shuffle"}, {}, "the option --shuffle" + needs_z},
        {{"--shuffle-seed", "5"}, {}, "the option --shuffle-seed" + needs_z},
        {{"--format", "json"}, {}, "the json format" + needs_z},
        {{"--format=junit"}, {}, "the junit format" + needs_z},
        {{"-Z", "nightly", "--shuffle"},
         {},
         "argument for -Z must be unstable-options (was nightly)"},
        {{"--frobnicate"}, {}, "unrecognized option: '--frobnicate'"},
        {{"--frobnicate=3"}, {}, "unrecognized option: '--frobnicate'"},
        {{"-x"}, {}, "unrecognized option: '-x'"},
        {{"-qx"}, {}, "unrecognized option: '-x'"},
        {{"--skip"}, {}, "argument to option '--skip' missing"},
        {{"--list", "--test-threads"}, {}, "argument to option '--test-threads' missing"},
        {{"-Z"}, {}, "argument to option '-Z' missing"},
        {{"--list=yes"}, {}, "option '--list' does not take an argument"},
        {{"--color", "never", "--color", "always"}, {}, "option '--color' given more than once"},
        {{"-q", "--quiet"}, {}, "option '--quiet' given more than once"},
        {{"--version", "--version"}, {}, "option '--version' given more than once"},
        {{"--version", "--frobnicate"}, {}, "unrecognized option: '--frobnicate'"},
        {{"--version=1"}, {}, "option '--version' does not take an argument"},
        {{"-Z", "unstable-options"},
         {{"TOOL_TEST_SHUFFLE_SEED", "soon"}},
         "TOOL_TEST_SHUFFLE_SEED is `soon`, should be a number."},
        {{"-Z", "unstable-options", "--report-time"},
         {{"TOOL_TEST_TIME_UNIT", "100"}},
         "TOOL_TEST_TIME_UNIT is `100`, should be WARN_MS,CRITICAL_MS: two numbers of "
         "milliseconds, the first not above the second"},
        {{"-Z", "unstable-options", "--ensure-time"},
         {{"TOOL_TEST_TIME_INTEGRATION", "900,100"}},
         "TOOL_TEST_TIME_INTEGRATION is `900,100`, should be WARN_MS,CRITICAL_MS: two numbers "
         "of milliseconds, the first not above the second"},
        {{"-Z", "unstable-options", "--ensure-time"},
         {{"TOOL_TEST_TIME_DOCTEST", "1,x"}},
         "TOOL_TEST_TIME_DOCTEST is `1,x`, should be WARN_MS,CRITICAL_MS: two numbers of "
         "milliseconds, the first not above the second"},
    };
    for (const ErrorCase& row : cases) {
        std::string line;
        for (const auto& argument : row.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE("arguments: " + line);
        const auto parsed = parse(row.arguments, row.variables);
        // There is an error to read only if parsing failed, so this has to stop the test.
        ASSERT_FALSE(parsed.ok());
        // The whole text is compared, not a part of it: any change of wording in the parser, or in
        // the integer parser whose reasons are quoted in brackets, needs the same change in the
        // table.
        EXPECT_EQ(parsed.error().message, row.message);
    }
}

// Each row of the table of formats is a choice of --format, an experimental one only after
// -Z unstable-options; without --format the first row is chosen, terse with --quiet.
TEST(CommandLine, EveryReportFormatIsChosenByItsName) {
    // Compares addresses: the option must point at the row of the table itself, not at an equal
    // copy.
    EXPECT_EQ(parse({}).value().format, &report_formats().front());
    EXPECT_EQ(parse({"-q"}).value().format->name, "terse");
    // The loop variable has to be a reference. With a copy, &format below would be the address of
    // a local object and no parsed format could match it.
    for (const ReportFormat& format : report_formats()) {
        SCOPED_TRACE(format.name);
        const std::string chosen = "--format=" + std::string(format.name);
        // Allowing experimental options does no harm to an ordinary format, so the same arguments
        // serve every row.
        const auto allowed = parse({"-Zunstable-options", chosen});
        ASSERT_TRUE(allowed.ok()) << allowed.error().message;
        EXPECT_EQ(allowed.value().format, &format);
        const auto plain = parse({chosen});
        // The flag in the table decides what is expected without -Z, so a format added there is
        // covered without touching this test.
        if (format.experimental) {
            ASSERT_FALSE(plain.ok());
            EXPECT_EQ(plain.error().message, "the " + std::string(format.name) +
                                                 " format is experimental and needs -Z "
                                                 "unstable-options");
        } else {
            ASSERT_TRUE(plain.ok()) << plain.error().message;
            EXPECT_EQ(plain.value().format, &format);
        }
    }
}

// The last argument of resolve_thread_count stands for the number of processors; 8 differs from
// the other counts used here, so a result shows which source it came from.
TEST(CommandLine, ThreadCountComesFromOptionThenVariableThenProcessors) {
    Options with_option;
    with_option.test_threads = 3;
    // This value is an error when it is read, as the loop below shows. Getting 3 therefore proves
    // that the option wins before the variable is judged.
    const auto bad_variable = testing::fake_environment({{"TOOL_TEST_THREADS", "x"}});
    EXPECT_EQ(resolve_thread_count(with_option, bad_variable, 8), ErrorOr<std::size_t>(3));

    const Options plain;
    EXPECT_EQ(
        resolve_thread_count(plain, testing::fake_environment({{"TOOL_TEST_THREADS", "5"}}), 8),
        ErrorOr<std::size_t>(5));
    EXPECT_EQ(resolve_thread_count(plain, testing::fake_environment({}), 8),
              ErrorOr<std::size_t>(8));
    // A processor count of 0, which is what the standard library reports when it cannot tell, must
    // still give one thread.
    EXPECT_EQ(resolve_thread_count(plain, testing::fake_environment({}), 0),
              ErrorOr<std::size_t>(1));

    // An empty variable is not treated as an unset one: it is an error, and the 8 processors are
    // not used in its place.
    for (const std::string value : {"0", "x", "", "-2"}) {
        SCOPED_TRACE("TOOL_TEST_THREADS=" + value);
        const auto resolved = resolve_thread_count(
            plain, testing::fake_environment({{"TOOL_TEST_THREADS", value}}), 8);
        ASSERT_FALSE(resolved.ok());
        EXPECT_EQ(resolved.error().message,
                  "TOOL_TEST_THREADS is `" + value + "`, should be a positive integer.");
    }
}

// A count or size is held in std::size_t: what does not fit is refused as any other bad value is
// (the stack size falls back to the system's default), never cut to fit. 2^32 + 1 fits in a
// 64-bit std::size_t only; cut to 32 bits it was 1 (4294967296 was 0 threads, a run that hangs).
TEST(CommandLine, CountsAndSizesTakeWhatSizeTHoldsAndRefuseTheRest) {
    constexpr std::uint64_t largest = std::numeric_limits<std::size_t>::max();
    // Known at compile time. It picks the third row below, because the first number past
    // std::size_t can be written as a std::uint64_t only where std::size_t is narrower.
    constexpr bool size_t_has_64_bits = largest == std::numeric_limits<std::uint64_t>::max();
    // The rows are 2^32 + 1, the largest std::size_t and the number after it. With 64 bits,
    // largest + 1 would wrap to 0, so that row spells out 18446744073709551616 and has no number.
    // With 32 bits it is 4294967296.
    const struct {
        std::string text;
        std::optional<std::uint64_t> number;  // nothing: past 64 bits
    } cases[] = {
        {"4294967297", 4294967297},
        {std::to_string(largest), largest},
        {size_t_has_64_bits ? "18446744073709551616" : std::to_string(largest + 1),
         size_t_has_64_bits ? std::nullopt : std::optional<std::uint64_t>(largest + 1)},
    };
    for (const auto& c : cases) {
        const std::string& value = c.text;
        SCOPED_TRACE(value);
        // What each reader below should get, or nothing when the number does not fit. 4294967297
        // is expected back with 64 bits and refused with 32; the largest value is accepted on
        // both, the one after it on neither.
        const std::optional<std::size_t> expected =
            c.number && *c.number <= largest
                ? std::optional<std::size_t>(static_cast<std::size_t>(*c.number))
                : std::nullopt;

        // The same text now goes through three readers: the option, the thread variable and the
        // stack size variable. The first two report a number that does not fit, each in its own
        // words; the third does not.
        const auto parsed = parse({"--test-threads", value});
        if (expected) {
            ASSERT_TRUE(parsed.ok()) << parsed.error().message;
            EXPECT_EQ(parsed.value().test_threads, expected);
        } else {
            ASSERT_FALSE(parsed.ok());
            EXPECT_EQ(parsed.error().message,
                      "argument for --test-threads must be a number > 0 (error: number too "
                      "large to fit in target type)");
        }

        // The default Options carry no thread count, so the variable is read. If it were passed
        // over, the result would be the 8 processors and no error.
        const auto threads = resolve_thread_count(
            Options{}, testing::fake_environment({{"TOOL_TEST_THREADS", value}}), 8);
        if (expected) {
            EXPECT_EQ(threads, ErrorOr<std::size_t>(*expected));
        } else {
            ASSERT_FALSE(threads.ok());
            // Unlike the option's message, this one does not say that the number was too large; it
            // only quotes the value.
            EXPECT_EQ(threads.error().message,
                      "TOOL_TEST_THREADS is `" + value + "`, should be a positive integer.");
        }

        // The result is a plain size with no room for an error, so a number that does not fit
        // shows up as 0. The largest value comes back as it is, without rounding to a unit of
        // stack.
        EXPECT_EQ(resolve_stack_size(testing::fake_environment({{"TOOL_TEST_MIN_STACK", value}})),
                  expected.value_or(0));
    }
    // Any other bad stack size is no error either: the default.
    for (const std::string value : {"x", "", "-1"}) {
        // The unsigned 0u keeps the comparison with std::size_t free of a sign mismatch. The value
        // is streamed to tell the passes apart, as this loop sets no trace.
        EXPECT_EQ(resolve_stack_size(testing::fake_environment({{"TOOL_TEST_MIN_STACK", value}})),
                  0u)
            << value;
    }
    EXPECT_EQ(resolve_stack_size(testing::fake_environment({{"TOOL_TEST_MIN_STACK", "65536"}})),
              65536u);
    // Unset and unusable give the same 0, so a caller cannot tell them apart.
    EXPECT_EQ(resolve_stack_size(testing::fake_environment({})), 0u);
}

// NO_COLOR (https://no-color.org) turns auto colour off when it is set and not empty, whatever its
// value; an explicit choice is kept.
TEST(CommandLine, ColourComesFromTheChoiceThenTerminalThreadsAndNoColor) {
    // One combination of everything that resolve_color looks at, and the answer expected.
    struct ColorCase {
        ColorChoice choice;
        // Nothing means that the variable is unset, which is kept apart from set but empty,
        // although both leave colour on.
        std::optional<std::string> no_color;
        // Above 1, automatic colour is off even on a terminal.
        std::size_t concurrency;
        bool terminal;
        bool coloured;
    };
    using enum ColorChoice;
    // The first row has everything in favour of automatic colour, and the automatic rows after it
    // change one condition each, so a failure points at that condition. "0" and "false" turn
    // colour off just like "1". The first row with always has all three conditions against it and
    // is still coloured, while never stays plain on a terminal with a single thread.
    const ColorCase cases[] = {
        {automatic, std::nullopt, 1, true, true},
        {automatic, "", 1, true, true},
        {automatic, "1", 1, true, false},
        {automatic, "0", 1, true, false},
        {automatic, "false", 1, true, false},
        {automatic, std::nullopt, 2, true, false},
        {automatic, std::nullopt, 1, false, false},
        {always, "1", 4, false, true},
        {always, std::nullopt, 1, true, true},
        {never, std::nullopt, 1, true, false},
        {never, "", 1, true, false},
    };
    for (const ColorCase& row : cases) {
        SCOPED_TRACE("choice " + std::to_string(static_cast<int>(row.choice)) + ", NO_COLOR " +
                     (row.no_color ? "'" + *row.no_color + "'" : "unset") + ", " +
                     std::to_string(row.concurrency) + " threads, terminal " +
                     std::to_string(row.terminal));
        Options options;
        options.color = row.choice;
        Variables variables;
        // An unset variable must be missing from the map; storing an empty string for it would
        // make the first two rows the same test.
        if (row.no_color) {
            variables["NO_COLOR"] = *row.no_color;
        }
        // The prefixed spelling is not the common variable.
        variables["TOOL_TEST_NO_COLOR"] = "1";
        // If the prefixed variable were obeyed, the first two rows would come out without colour
        // and fail here.
        EXPECT_EQ(resolve_color(options, testing::fake_environment(variables), row.concurrency,
                                row.terminal),
                  row.coloured);
    }
}

}  // namespace
}  // namespace harness
