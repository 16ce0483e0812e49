/*
 * Raises failures as exceptions carrying a report, a source location and, while capture is
 * switched on, the frames of the raising thread.
 */
#include "harness/failure.hpp"

#include <utility>

#include "failure/backtrace.hpp"
#include "run/test_output_scope.hpp"

namespace harness {

TestFailure::TestFailure(std::string report, SourceLocation where)
    : report_(std::move(report)), where_(where) {
    if (backtrace_capture_enabled()) {
        // Leave out this constructor's own frame.
        backtrace_ = capture_backtrace(1);
    }
}

void fail(std::string report, SourceLocation where) {
    throw TestFailure(std::move(report), where);
}

void add_failure_note(std::string note) {
    // With no current scope on hand the note is dropped silently.
    if (TestOutputScope* const scope = TestOutputScope::current()) {
        scope->add_failure_note(std::move(note));
    }
}

std::string equality_report(std::string_view left, std::string_view right,
                            const std::optional<std::string>& message) {
    std::string report = "assertion `left == right` failed";
    if (message) {
        report += ": ";
        report += *message;
    }
    // The second blank before `left` lines its colon up with that of `right`, so the two values
    // start in the same column.
    report += "\n  left: ";
    report += left;
    report += "\n right: ";
    report += right;
    return report;
}

}  // namespace harness
