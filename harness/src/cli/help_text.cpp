/*
 * Builds the --help text as one string, from fixed prose and two tables. The options part walks
 * option_table, so a new row there shows up in the help by itself; the --format row gets its
 * argument and meaning from report_format_help, which reads the report formats. The variables part
 * has its table here, and its names go through the Environment to carry the program's prefix.
 * help_text joins these parts and returns the string, leaving the printing to its caller.
 */
#include "cli/help_text.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "cli/option_table.hpp"
#include "report/report_formats.hpp"
#include "text/word_list.hpp"

namespace harness {

namespace {

// The options as the table lists them, each meaning in a column, or on a line of its own after
// an option too long for the column.
std::string options_text() {
    constexpr std::size_t meaning_column = 36;
    std::string text;
    for (const OptionSpec& option : option_table) {
        // A row with help_from_table leaves its own argument and meaning empty, as --format does,
        // so reading those fields directly would show a bare option with no explanation.
        const OptionHelp help =
            option.help_from_table != nullptr
                ? option.help_from_table()
                : OptionHelp{std::string(option.argument), std::string(option.meaning)};
        std::string line = "    ";
        // Four spaces take the place of "-q, ", so that long names line up whether or not a short
        // one comes first.
        if (option.short_name == '\0') {
            line += "    ";
        } else {
            // Braces make a string of the two characters; parentheses would pick the constructor
            // that takes a count and a character. The comma is left out for -Z, which has no long
            // name to follow it.
            line += std::string{'-', option.short_name} + (option.long_name.empty() ? "" : ", ");
        }
        // display_name falls back to the short form when there is no long name, so calling it for
        // -Z would print "-Z" twice.
        if (!option.long_name.empty()) {
            line += display_name(option);
        }
        if (!help.argument.empty()) {
            line += " " + help.argument;
        }
        // At least two spaces must separate an option from its meaning. "--color
        // auto|always|never" brings the line to 33 characters, 35 with the gap, so three spaces
        // pad it; from 35 characters on, the meaning moves to the next line. The test also keeps
        // the unsigned subtraction from wrapping.
        line += line.size() + 2 <= meaning_column ? std::string(meaning_column - line.size(), ' ')
                                                  : "\n" + std::string(meaning_column, ' ');
        text += line + help.meaning + "\n";
    }
    return text;
}

struct VariableHelp {
    std::vector<std::string_view> roles;  // several: named together on a line of their own
    std::vector<std::string_view> lines;
    bool common = false;  // a role is the whole name (common_variable), without the prefix
};

// The variables with their meanings, the meanings in a column after the longest single name.
std::string variables_text(const Environment& environment) {
    // Meanings are broken into lines by hand, since nothing here wraps text. The default times are
    // spelled out too and do not follow a change in TimeLimits.
    const std::vector<VariableHelp> variables{
        {{variable::threads},
         {"Number of tests run at the same time (a positive",
          "integer); --test-threads takes precedence"}},
        {{variable::no_capture}, {R"(Set to anything but "0": same as --no-capture)"}},
        {{variable::shuffle}, {R"(Set to anything but "0": same as --shuffle)", "(experimental)"}},
        {{variable::shuffle_seed}, {"Same as --shuffle-seed (experimental)"}},
        {{variable::time_unit, variable::time_integration, variable::time_doctest},
         {"Warning and critical times of unit, integration",
          "and documentation tests for --report-time and",
          "--ensure-time, as WARN_MS,CRITICAL_MS in", "milliseconds (defaults 50,100; 500,1000;",
          "500,1000)"}},
        {{variable::backtrace},
         {R"(Set to anything but "0": failure reports show a)", "backtrace of the failing step"}},
        {{variable::min_stack}, {"Minimum stack size of test threads, in bytes"}},
        {{common_variable::no_color}, {"Set and not empty: --color auto does not colour"}, true},
    };
    auto name_of = [&environment](const VariableHelp& help, std::string_view role) {
        return help.common ? std::string(role) : environment.name(role);
    };
    // Names shown in a group do not count towards the width, since they get a line of their own.
    // SHUFFLE_SEED, with 12 characters, is the longest single role, so a two-character prefix
    // gives a width of 14.
    std::size_t name_width = 0;
    for (const VariableHelp& help : variables) {
        if (help.roles.size() == 1) {
            name_width = std::max(name_width, name_of(help, help.roles.front()).size());
        }
    }
    const std::string indent = "    ";
    // The extra three keep a gap even after the longest name: with a width of 14 the column is 17,
    // and a 9-character name is followed by 8 spaces.
    const std::string column(name_width + 3, ' ');
    std::string text;
    for (const VariableHelp& help : variables) {
        std::string names;
        for (const std::string_view role : help.roles) {
            names += (names.empty() ? "" : ", ") + name_of(help, role);
        }
        bool first_line = true;
        if (help.roles.size() == 1) {
            text += indent + names + std::string(column.size() - names.size(), ' ');
        } else {
            // The names use up this line, so even the first line of the meaning needs the
            // indentation.
            text += indent + names + "\n";
            first_line = false;
        }
        for (const std::string_view line : help.lines) {
            text += (first_line ? "" : indent + column) + std::string(line) + "\n";
            first_line = false;
        }
    }
    return text;
}

}  // namespace

// Needs at least one report format, as names.front() is read without a check. The first entry is
// the default because Options starts out with that same entry.
OptionHelp report_format_help() {
    std::vector<std::string_view> names;
    std::vector<std::string_view> experimental;
    for (const ReportFormat& format : report_formats()) {
        names.push_back(format.name);
        if (format.experimental) {
            experimental.push_back(format.name);
        }
    }
    OptionHelp help{word_list(names, "|", "|"),
                    "Report format; " + std::string(names.front()) + " is the default"};
    // With no experimental format the clause is dropped; otherwise it would name nothing and still
    // end in "are experimental".
    if (!experimental.empty()) {
        help.meaning += ", " + word_list(experimental, ", ", " and ") +
                        (experimental.size() == 1 ? " is" : " are") + " experimental";
    }
    return help;
}

std::string help_text(std::string_view program_name, const Environment& environment,
                      std::string_view program_help) {
    std::string text = "Usage: " + std::string(program_name) + " [OPTIONS] [FILTERS...]\n";
    text += "\nOptions:\n" + options_text() + R"(
Environment variables:
)";
    text += variables_text(environment);
    text += R"(
Filters: every argument that is not an option is a filter. Without filters
every test is selected; with filters, a test is selected when its name
contains any of them (or, with --exact, equals one of them). --skip then
leaves out every test whose name contains its FILTER.

Parallelism: each test runs on a thread of its own. By default as many tests
run at the same time as the machine has processors; --test-threads or
)";
    // The prose is cut here to insert the full name: with the prefix "X_" it reads "X_THREADS sets
    // the number".
    text += environment.name(variable::threads) +
            R"( sets the number. With 1 the tests run one after another.
A test still running after 60 seconds is reported once; it is never stopped.

Ordering: tests start in ascending byte order of their names. --shuffle runs
them in random order and prints the seed it used; --shuffle-seed with that
seed (or )";
    text += environment.name(variable::shuffle_seed) +
            R"() repeats the order exactly. Neither changes
how many tests run at once.

Capture: what a test prints, its failure report included, is collected and
shown only for failed tests (and with --show-output for passed tests too).
--no-capture, --nocapture or )";
    text += environment.name(variable::no_capture) + R"( turn this off: tests then
print straight to the console.

Exit status: 0 when every selected test passed (also when none was selected,
and after --help or --list), 101 when a test failed or the command line is
invalid.
)";
    if (!program_help.empty()) {
        // The text so far ends with a line break, so one more makes the empty line. The program's
        // own text gets no line break after it.
        text.append(1, '\n').append(program_help);
    }
    return text;
}

}  // namespace harness
