/*
 * Turns a ReportFormat value into a new formatter on the caller's stream, owned by the caller.
 */
#include "report/report_formatter.hpp"

#include "report/json_formatter.hpp"
#include "report/junit_formatter.hpp"
#include "report/pretty_formatter.hpp"
#include "report/terse_formatter.hpp"

namespace harness {

std::unique_ptr<ReportFormatter> make_formatter(ReportFormat format, std::ostream& out,
                                                const FormatterSettings& settings) {
    switch (format) {
        case ReportFormat::terse:
            return std::make_unique<TerseFormatter>(out, settings);
        case ReportFormat::json:
            return std::make_unique<JsonFormatter>(out, settings);
        case ReportFormat::junit:
            return std::make_unique<JunitFormatter>(out, settings);
        case ReportFormat::pretty:
            break;
    }
    // Reached by breaking out of the switch for pretty. The switch has no default, so a compiler
    // can warn when a new format is not handled.
    return std::make_unique<PrettyFormatter>(out, settings);
}

}  // namespace harness
