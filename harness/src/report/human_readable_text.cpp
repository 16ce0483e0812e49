/*
 * Builds the pieces of the readable report as strings and writes nothing itself, so the caller
 * decides where and when they appear. Result sections and the closing line draw on the same
 * RunSummary.
 */
#include "report/human_readable_text.hpp"

#include <algorithm>

#include "report/ansi_color.hpp"
#include "text/number_formatting.hpp"

namespace harness {

std::string run_start_text(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    std::string text =
        "\nrunning " + std::to_string(test_count) + (test_count == 1 ? " test" : " tests");
    if (shuffle_seed) {
        text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
    }
    return text + "\n";
}

std::string long_running_text(std::string_view name) {
    return "test " + std::string(name) + " has been running for over 60 seconds\n";
}

std::string results_section_text(const std::vector<NamedOutput>& results, std::string_view title) {
    // Sorting pointers leaves the caller's vector in its order and avoids copying captured output,
    // which can be large.
    std::vector<const NamedOutput*> sorted;
    sorted.reserve(results.size());
    for (const NamedOutput& result : results) {
        sorted.push_back(&result);
    }
    // Stable, so results that share a name stay in the order they were recorded.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NamedOutput* a, const NamedOutput* b) { return a->name < b->name; });
    const std::string heading = "\n" + std::string(title) + ":\n";
    std::string outputs;
    for (const NamedOutput* result : sorted) {
        // A test that printed nothing gets no block here but still appears in the list of names
        // below. If none printed, the two headings follow each other directly.
        if (!result->output.empty()) {
            outputs += "---- ";
            outputs += result->name;
            outputs += " stdout ----\n";
            outputs += result->output;
            outputs += '\n';
        }
    }
    std::string text = heading;
    if (!outputs.empty()) {
        text += "\n" + outputs;
    }
    text += heading;
    for (const NamedOutput* result : sorted) {
        text += "    " + result->name + "\n";
    }
    return text;
}

std::string results_sections_text(const RunSummary& summary, bool show_output) {
    std::string text;
    // When asked for, the successes section appears even if no test passed; the failure sections
    // need at least one entry.
    if (show_output) {
        text += results_section_text(summary.successes, "successes");
    }
    if (!summary.failures.empty()) {
        text += results_section_text(summary.failures, "failures");
    }
    if (!summary.time_failures.empty()) {
        text += results_section_text(summary.time_failures, "failures (time limit exceeded)");
    }
    return text;
}

std::string summary_text(const RunSummary& summary, bool use_color) {
    std::string text = "\ntest result: ";
    text += summary.success() ? colored("ok", Color::green, use_color)
                              : colored("FAILED", Color::red, use_color);
    text += ". " + std::to_string(summary.passed) + " passed; " + std::to_string(summary.failed) +
            " failed; " + std::to_string(summary.ignored) + " ignored; " +
            std::to_string(summary.measured) + " measured; " +
            std::to_string(summary.filtered_out) + " filtered out; finished in " +
            seconds_fixed(summary.exec_time, 2) + "s\n\n";
    return text;
}

std::string bench_text(const BenchSamples& samples) {
    std::string median = with_thousands_separators(samples.median_ns);
    // Right-aligns the median in 14 columns: `1,234` has five characters and gets nine blanks. The
    // check keeps the unsigned difference from wrapping, and a longer figure is kept whole.
    if (median.size() < 14) {
        median.insert(0, 14 - median.size(), ' ');
    }
    return median + " ns/iter (+/- " + with_thousands_separators(samples.deviation_ns) + ")";
}

std::string listed_text(const TestEntry& test) {
    return std::string(test.name) +
           (test.attributes.type == EntryType::benchmark ? ": benchmark\n" : ": test\n");
}

}  // namespace harness
