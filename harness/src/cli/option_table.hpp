#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/help_text.hpp"

namespace harness {

// One option: how it is written, what it takes and what the help says of it.
struct OptionSpec {
    char short_name = '\0';        // '\0': none
    std::string_view long_name{};  // empty: none
    std::string_view argument{};   // the help's name for its argument; empty: it takes none
    std::string_view meaning{};    // the help's description
    bool repeatable = false;       // may be given more than once
    bool experimental = false;     // accepted only after -Z unstable-options
    // Set for an argument that names a row of another table: the help is made from that table,
    // so it lists every row.
    OptionHelp (*help_from_table)() = nullptr;

    constexpr bool takes_argument() const {
        return !argument.empty() || help_from_table != nullptr;
    }
};

// Every option, in the order the help lists them. A new option is a row here, its field in
// Options and the lines of command_line.cpp that read it.
inline constexpr std::array option_table{
    OptionSpec{
        .short_name = 'h', .long_name = "help", .meaning = "Display this message and run nothing"},
    OptionSpec{.long_name = "version", .meaning = "Print the program's version and run nothing"},
    OptionSpec{.long_name = "list", .meaning = "List the selected tests instead of running them"},
    OptionSpec{.long_name = "exact",
               .meaning = "Filters must equal a whole test name, not be contained in it"},
    OptionSpec{.long_name = "skip",
               .argument = "FILTER",
               .meaning = "Leave out tests whose names contain FILTER; repeatable",
               .repeatable = true},
    OptionSpec{.long_name = "test-threads",
               .argument = "n_threads",
               .meaning = "Number of tests run at the same time"},
    OptionSpec{.long_name = "no-capture",
               .meaning = "Do not capture each test's output; print it directly"},
    OptionSpec{.long_name = "nocapture", .meaning = "Older form of --no-capture, still accepted"},
    OptionSpec{.long_name = "show-output",
               .meaning = "Also show the captured output of passed tests"},
    OptionSpec{.short_name = 'q',
               .long_name = "quiet",
               .meaning = "One character per test instead of one line (--format=terse)"},
    OptionSpec{.long_name = "format", .help_from_table = &report_format_help},
    OptionSpec{.long_name = "color",
               .argument = "auto|always|never",
               .meaning = "Colour the report; auto: when stdout is a terminal and tests run one "
                          "at a time"},
    OptionSpec{.long_name = "ignored", .meaning = "Run only ignored tests"},
    OptionSpec{.long_name = "include-ignored", .meaning = "Run ignored and other tests"},
    OptionSpec{.long_name = "test", .meaning = "Run tests, not benchmarks"},
    OptionSpec{.long_name = "bench", .meaning = "Run benchmarks instead of tests"},
    OptionSpec{.long_name = "logfile",
               .argument = "PATH",
               .meaning = "Also write one line per result to PATH (deprecated)"},
    OptionSpec{.short_name = 'Z',
               .argument = "unstable-options",
               .meaning = "Allow the experimental options below"},
    OptionSpec{.long_name = "fail-fast",
               .meaning = "Start no new test after the first failure",
               .experimental = true},
    OptionSpec{.long_name = "force-run-in-process",
               .meaning = "Run tests inside the test process (they always are)",
               .experimental = true},
    OptionSpec{.long_name = "exclude-should-panic",
               .meaning = "Leave out tests that are expected to fail",
               .experimental = true},
    OptionSpec{.long_name = "report-time",
               .meaning = "Show the time each test took",
               .experimental = true},
    OptionSpec{.long_name = "ensure-time",
               .meaning = "Fail a test that takes longer than its critical time",
               .experimental = true},
    OptionSpec{
        .long_name = "shuffle", .meaning = "Run the tests in random order", .experimental = true},
    OptionSpec{.long_name = "shuffle-seed",
               .argument = "SEED",
               .meaning = "Run the tests in the random order given by SEED",
               .experimental = true},
};

// The row of the option with that long name, or of the option with that short name and no long
// one ("Z"). Looked up while compiling: a name not in the table does not compile.
consteval const OptionSpec& option(std::string_view name) {
    for (const OptionSpec& row : option_table) {
        if (row.long_name.empty() ? name.size() == 1 && name.front() == row.short_name
                                  : row.long_name == name) {
            return row;
        }
    }
    throw std::logic_error("no such option");
}

// "--name", or "-c" for an option without a long name.
inline std::string display_name(const OptionSpec& option) {
    return option.long_name.empty() ? std::string{'-', option.short_name}
                                    : "--" + std::string(option.long_name);
}

}  // namespace harness
