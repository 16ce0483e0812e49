/*
 * Picks the formatter class for a ReportFormat value and builds it on the given stream and
 * settings; the caller owns the result.
 */
#include "report_formatter.hpp"

#include "json_formatter.hpp"
#include "junit_formatter.hpp"
#include "pretty_formatter.hpp"
#include "terse_formatter.hpp"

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
    // Serves pretty, whose case only breaks, and gives the function a return value after the
    // switch.
    return std::make_unique<PrettyFormatter>(out, settings);
}

}  // namespace harness
