#include "report/report_formats.hpp"

#include <array>

#include "report/json_formatter.hpp"
#include "report/junit_formatter.hpp"
#include "report/pretty_formatter.hpp"
#include "report/terse_formatter.hpp"

namespace harness {

namespace {

template <class Formatter>
std::unique_ptr<ReportFormatter> make(std::ostream& out, const FormatterSettings& settings) {
    return std::make_unique<Formatter>(out, settings);
}

// A new format is its formatter's files and a row here; the command line, its messages and the
// help take it from this table.
constexpr std::array formats{
    ReportFormat{.name = "pretty", .make = &make<PrettyFormatter>},
    ReportFormat{.name = "terse", .make = &make<TerseFormatter>},
    ReportFormat{.name = "json", .experimental = true, .make = &make<JsonFormatter>},
    ReportFormat{.name = "junit", .experimental = true, .make = &make<JunitFormatter>},
};

}  // namespace

std::span<const ReportFormat> report_formats() {
    return formats;
}

const ReportFormat* find_report_format(std::string_view name) {
    for (const ReportFormat& format : formats) {
        if (format.name == name) {
            return &format;
        }
    }
    return nullptr;
}

}  // namespace harness
