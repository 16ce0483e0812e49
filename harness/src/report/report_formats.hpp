#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string_view>

namespace harness {

class ReportFormatter;
struct FormatterSettings;

// A format a run can be reported in: its name on the command line, whether only -Z
// unstable-options allows it, and how its formatter is made.
struct ReportFormat {
    std::string_view name{};
    bool experimental = false;
    std::unique_ptr<ReportFormatter> (*make)(std::ostream& out,
                                             const FormatterSettings& settings) = nullptr;
};

// Every format, the default first; the help and the command line's messages name them in this
// order.
std::span<const ReportFormat> report_formats();

// The format of that name; nullptr when there is none.
const ReportFormat* find_report_format(std::string_view name);

}  // namespace harness
