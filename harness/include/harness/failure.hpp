#pragma once

#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/source_location.hpp"

namespace harness {

// Thrown by a test to fail it; carries the report and the location of the failing step.
class TestFailure : public std::exception {
  public:
    explicit TestFailure(std::string report, SourceLocation where = SourceLocation::current());

    const char* what() const noexcept override { return report_.c_str(); }
    const std::string& report() const noexcept { return report_; }
    const SourceLocation& where() const noexcept { return where_; }
    // Frames captured where the failure was raised; shown when backtraces are asked for.
    const std::vector<std::string>& backtrace() const noexcept { return backtrace_; }

  private:
    std::string report_;
    SourceLocation where_;
    std::vector<std::string> backtrace_;
};

[[noreturn]] void fail(std::string report, SourceLocation where = SourceLocation::current());

// Adds a line to the running test's failure report, after the report and before the backtrace;
// for what the failure leaves behind, so a destructor that runs while the failure unwinds may
// call it. The failure itself, its location and its frames stay as they were raised. Dropped
// when the test passes; outside a test it does nothing.
void add_failure_note(std::string note);

// "assertion `left == right` failed[: MESSAGE]\n  left: L\n right: R"
std::string equality_report(std::string_view left, std::string_view right,
                            const std::optional<std::string>& message);

template <class Left, class Right>
void assert_eq(const Left& left, const Right& right,
               const std::optional<std::string>& message = std::nullopt,
               SourceLocation where = SourceLocation::current()) {
    if (left == right) {
        return;
    }
    std::ostringstream left_text;
    std::ostringstream right_text;
    left_text << std::boolalpha << left;
    right_text << std::boolalpha << right;
    fail(equality_report(left_text.str(), right_text.str(), message), where);
}

}  // namespace harness

// Fails with "assertion failed: " and the condition's source text.
#define HARNESS_ASSERT(...)                                     \
    do {                                                        \
        if (!(__VA_ARGS__)) {                                   \
            ::harness::fail("assertion failed: " #__VA_ARGS__); \
        }                                                       \
    } while (false)
