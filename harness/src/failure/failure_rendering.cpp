/*
 * Builds the text for a failed test: a header, the report or exception text, the notes, then for a
 * TestFailure either its frames or a line saying why none are shown.
 */
#include "failure/failure_rendering.hpp"

namespace harness {

namespace {

void append_notes(std::string& text, std::span<const std::string> notes) {
    for (const std::string& note : notes) {
        // The line feed goes before each note because the text so far does not end in one. The
        // callers add the closing one, so an empty span leaves no blank line.
        text.append(1, '\n').append(note);
    }
}

}  // namespace

std::string render_failure(std::string_view test_name, const TestFailure& failure,
                           bool backtrace_requested, std::string_view backtrace_variable,
                           std::span<const std::string> notes) {
    const SourceLocation& where = failure.where();
    std::string text = "thread '";
    text += test_name;
    text += "' failed at ";
    text += where.file_name();
    text += ':' + std::to_string(where.line()) + ':' + std::to_string(where.column()) + ":\n";
    text += failure.report();
    append_notes(text, notes);
    text += '\n';
    if (!backtrace_requested) {
        text += "note: run with `";
        text += backtrace_variable;
        text += "=1` environment variable to display a backtrace\n";
    } else if (failure.backtrace().empty()) {
        text += "note: no backtrace is available on this platform\n";
    } else {
        text += "stack backtrace:\n";
        std::size_t index = 0;
        for (const std::string& frame : failure.backtrace()) {
            const std::string number = std::to_string(index++);
            // Right-aligns the index in four columns: 7 gets three blanks, 12 gets two. The size
            // is compared first because the subtraction is unsigned and would wrap for five or
            // more digits.
            text += std::string(number.size() < 4 ? 4 - number.size() : 0, ' ');
            text.append(number).append(": ").append(frame).append(1, '\n');
        }
    }
    return text;
}

std::string render_foreign_failure(std::string_view test_name, std::string_view what,
                                   std::span<const std::string> notes) {
    std::string text = "thread '";
    text += test_name;
    text += "' failed:\n";
    text += what;
    append_notes(text, notes);
    text += '\n';
    return text;
}

}  // namespace harness
