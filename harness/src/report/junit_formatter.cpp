/*
 * Collects the finished results and turns them into one XML document when the run ends; only the
 * XML declaration goes out at the start. Each result becomes a `testcase` whose class and name
 * come from the test's name and kind, and whose body depends on the outcome. Names, messages and
 * output are escaped before they enter the markup.
 */
#include "report/junit_formatter.hpp"

#include <string_view>
#include <utility>

#include "text/number_formatting.hpp"
#include "text/text_escaping.hpp"

namespace harness {

namespace {

std::string xml(std::string_view text) {
    return xml_escape(text);
}

// JUnit wants a class for each case: the module path of a unit test ("a::b::name" gives "a::b"),
// the file of a documentation test ("file - line"), "integration" for integration tests.
std::pair<std::string, std::string> class_and_name(const TestEntry& test) {
    const std::string_view name = test.name;
    switch (test.attributes.kind) {
        case TestKind::unit: {
            // The last `::` splits the name, so nested modules stay together in the class. A name
            // without one gets the class `unit`.
            const auto separator = name.rfind("::");
            if (separator == std::string_view::npos) {
                return {"unit", std::string(name)};
            }
            return {std::string(name.substr(0, separator)),
                    std::string(name.substr(separator + 2))};
        }
        case TestKind::documentation: {
            const auto separator = name.find(" - ");
            if (separator == std::string_view::npos) {
                return {"documentation", std::string(name)};
            }
            return {std::string(name.substr(0, separator)),
                    std::string(name.substr(separator + 3))};
        }
        case TestKind::integration:
            break;
    }
    return {"integration", std::string(name)};
}

}  // namespace

void JunitFormatter::run_started(std::size_t, std::optional<std::uint64_t>) {
    out_ << R"(<?xml version="1.0" encoding="UTF-8"?>)";
    out_.flush();
}

void JunitFormatter::test_finished(const CompletedTest& result) {
    // Keeps a copy until run_finished, so captured output stays in memory for the whole run.
    results_.push_back(result);
}

void JunitFormatter::run_finished(const RunSummary& summary) {
    std::string text = "<testsuites>";
    text += R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" +
            std::to_string(summary.failed) + R"(" tests=")" + std::to_string(summary.total) +
            R"(" skipped=")" + std::to_string(summary.ignored) + R"(" >)";
    for (const CompletedTest& result : results_) {
        const auto [class_name, test_name] = class_and_name(result.entry);
        std::string time = seconds_shortest(result.exec_time);
        // For a benchmark the time is the median of one iteration, not how long the whole
        // measurement took.
        if (result.outcome == TestOutcome::benchmarked) {
            time = seconds_shortest(std::chrono::nanoseconds(result.bench.median_ns));
        }
        text += R"(<testcase classname=")" + xml(class_name) + R"(" name=")" + xml(test_name) +
                R"(" time=")" + time + "\"";
        std::string body;
        switch (result.outcome) {
            case TestOutcome::passed:
            case TestOutcome::benchmarked:
                // Output of a successful test is included only on request. Failures get theirs
                // after the switch, whatever the setting.
                if (settings_.show_output && !result.output.empty()) {
                    body = "<system-out>" + xml(result.output) + "</system-out>";
                }
                break;
            case TestOutcome::failed:
                body = R"(<failure type="assert"/>)";
                break;
            case TestOutcome::failed_with_message:
                body = R"(<failure message=")" + xml(result.message) + R"(" type="assert"/>)";
                break;
            case TestOutcome::failed_time_limit:
                body = R"(<failure type="timeout"/>)";
                break;
            case TestOutcome::ignored:
                body = "<skipped/>";
                break;
        }
        // Appended rather than assigned, so that the output follows the failure element chosen
        // above. An ignored test is not a failure and keeps just `<skipped/>`.
        if (is_failure(result.outcome) && !result.output.empty()) {
            body += "<system-out>" + xml(result.output) + "</system-out>";
        }
        // The start tag is still open at this point: an empty body closes it as `/>`, otherwise
        // the body is enclosed and an end tag added.
        text += body.empty() ? "/>" : ">" + body + "</testcase>";
    }
    text += "<system-out/><system-err/></testsuite></testsuites>\n";
    out_ << text;
    out_.flush();
}

}  // namespace harness
