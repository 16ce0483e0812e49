#pragma once

#include <string>
#include <string_view>

namespace harness {

// The --help text: usage line, options, variables and how tests are chosen, run and shown.
std::string help_text(std::string_view program_name);

}  // namespace harness
