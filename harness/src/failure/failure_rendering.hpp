#pragma once

#include <span>
#include <string>
#include <string_view>

#include "harness/failure.hpp"

namespace harness {

// What a failed test's output gets: "thread 'NAME' failed at FILE:LINE:COLUMN:", the report, a
// line for each of the test's failure notes, then the backtrace (when asked for) or the note on
// how to get one, naming the variable that asks for it. Ends with a line feed.
std::string render_failure(std::string_view test_name, const TestFailure& failure,
                           bool backtrace_requested, std::string_view backtrace_variable,
                           std::span<const std::string> notes = {});

// For any other exception: "thread 'NAME' failed:", the exception's text and the notes.
std::string render_foreign_failure(std::string_view test_name, std::string_view what,
                                   std::span<const std::string> notes = {});

// The text shown for an exception that is not a std::exception.
inline constexpr std::string_view unknown_exception_text =
    "the test threw an exception that is not a std::exception";

}  // namespace harness
