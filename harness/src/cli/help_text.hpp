#pragma once

#include <string>
#include <string_view>

#include "cli/environment.hpp"

namespace harness {

// How the help shows an option whose argument is a name from another table.
struct OptionHelp {
    std::string argument;
    std::string meaning;
};

// The help of --format, from the table of report formats.
OptionHelp report_format_help();

// The --help text: usage line, options, the program's variables and how tests are chosen, run
// and shown; then, after an empty line, the program's own text when it has one.
std::string help_text(std::string_view program_name, const Environment& environment,
                      std::string_view program_help = {});

}  // namespace harness
