/*
 * Takes a test program's printed report apart in separate passes over one text. The failures
 * section is cut out first and split into captured outputs and the closing list of names. Result
 * lines are then read just from the text before that section, and the summary line is looked for
 * in the whole text. The helpers pass views into the caller's text; what is kept is copied into
 * the report.
 */
#include "console_report.hpp"

namespace fault_injection {
namespace {

constexpr std::string_view section_start = "\nfailures:\n\n";
constexpr std::string_view list_start = "\nfailures:\n";
constexpr std::string_view block_start = "---- ";
constexpr std::string_view block_end = " stdout ----\n";

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        // Without a line feed, newline is npos and substr takes the rest. A final line feed adds
        // no empty line: "a\n" gives one line, "a\n\nb" gives three.
        lines.push_back(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    }
    return lines;
}

// "---- A stdout ----\n" CAPTURED "\n" "---- B stdout ----\n" ... up to the closing list.
void parse_failures(std::string_view section, ConsoleReport& report) {
    while (section.starts_with(block_start)) {
        const auto name_end = section.find(block_end);
        if (name_end == std::string_view::npos) {
            return;
        }
        const std::string name(section.substr(block_start.size(), name_end - block_start.size()));
        section.remove_prefix(name_end + block_end.size());
        auto next = section.find(std::string("\n").append(block_start));
        // The match starts at the line feed before the next header. The + 1 leaves that line feed
        // with this block, so the remainder starts with "---- " as the loop condition needs.
        next = next == std::string_view::npos ? section.size() : next + 1;
        std::string_view captured = section.substr(0, next);
        if (captured.ends_with('\n')) {
            captured.remove_suffix(1);  // the line feed the report puts after each output
        }
        report.captured.emplace(name, captured);
        section.remove_prefix(next);
    }
}

}  // namespace

ConsoleReport parse_console_report(std::string_view text) {
    ConsoleReport report;
    const auto section = text.find(section_start);
    const auto list = text.rfind(list_start);
    // list_start is also a prefix of section_start, so with a single heading both searches find
    // the same position; list > section demands a second, closing one.
    if (section != std::string_view::npos && list != std::string_view::npos && list > section) {
        const auto blocks_begin = section + section_start.size();
        parse_failures(text.substr(blocks_begin, list - blocks_begin), report);
        for (const std::string_view line : lines_of(text.substr(list + list_start.size()))) {
            if (!line.starts_with("    ")) {
                break;
            }
            report.failure_list.emplace_back(line.substr(4));
        }
    }
    // Stopping at the failures section keeps captured output that looks like a result line from
    // being counted as a test.
    const std::string_view outside =
        text.substr(0, section == std::string_view::npos ? text.size() : section);
    for (const std::string_view line : lines_of(outside)) {
        if (line.starts_with("running ")) {
            report.running_line = line;
        } else if (line.starts_with("test ") && line.ends_with(" ... ok")) {
            // Drops the 5 characters of "test " and the 7 of " ... ok": "test a::b ... ok" has 16,
            // which leaves the 4 of "a::b".
            report.passed.emplace_back(line.substr(5, line.size() - 5 - 7));
            report.finished.push_back(report.passed.back());
        } else if (line.starts_with("test ") && line.ends_with(" ... FAILED")) {
            report.failed.emplace_back(line.substr(5, line.size() - 5 - 11));
            report.finished.push_back(report.failed.back());
        }
    }
    for (const std::string_view line : lines_of(text)) {
        if (line.starts_with("test result: ")) {
            report.summary_line = line;
        }
    }
    return report;
}

}  // namespace fault_injection
