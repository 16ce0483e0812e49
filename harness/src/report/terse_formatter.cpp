/*
 * Writes one mark per finished test and closes the line with a progress count after line_width
 * marks. column_ holds the marks on the open line; long-running notes and benchmark lines first
 * end that line and set column_ back to zero. run_started must come before the marks, since it
 * sets the total that the progress count shows.
 */
#include "report/terse_formatter.hpp"

#include "report/ansi_color.hpp"
#include "report/human_readable_text.hpp"

namespace harness {

void TerseFormatter::write(const std::string& text) {
    out_ << text;
    out_.flush();
}

void TerseFormatter::write_mark(const std::string& mark) {
    std::string text = mark;
    ++reported_;
    // Counts marks, not characters, since a coloured mark may take more than one.
    ++column_;
    // With 200 tests and no interruption, the 88th mark is followed by " 88/200" and a newline.
    if (column_ == line_width) {
        // Close long lines now and then, so line-buffered readers see progress.
        text += ' ';
        text += std::to_string(reported_);
        text += '/';
        text += std::to_string(total_);
        text += '\n';
        column_ = 0;
    }
    write(text);
}

void TerseFormatter::run_started(std::size_t test_count,
                                 std::optional<std::uint64_t> shuffle_seed) {
    total_ = test_count;
    write(run_start_text(test_count, shuffle_seed));
}

void TerseFormatter::test_running_long(const TestEntry& test) {
    // Breaks off the open line of marks. reported_ goes on, so after 10 marks and a break the next
    // full line ends with a count of 98.
    if (column_ != 0) {
        write("\n");
        column_ = 0;
    }
    write(long_running_text(test.name));
}

void TerseFormatter::test_finished(const CompletedTest& result) {
    const bool color = settings_.use_color;
    switch (result.outcome) {
        case TestOutcome::passed:
            write_mark(colored(".", Color::green, color));
            break;
        case TestOutcome::failed:
        case TestOutcome::failed_with_message:
        case TestOutcome::failed_time_limit:
            write_mark(colored("F", Color::red, color));
            break;
        case TestOutcome::ignored:
            write_mark(colored("i", Color::yellow, color));
            break;
        case TestOutcome::benchmarked:
            if (column_ != 0) {
                write("\n");
                column_ = 0;
            }
            // Counts towards progress but not towards column_, since a benchmark gets a whole line
            // instead of a mark.
            ++reported_;
            write("test " + std::string(result.entry.name) + " ... " +
                  colored("bench", Color::cyan, color) + ": " + bench_text(result.bench) + "\n");
            break;
    }
}

void TerseFormatter::run_finished(const RunSummary& summary) {
    const std::string sections = results_sections_text(summary, settings_.show_output);
    std::string text;
    if (!sections.empty() && column_ != 0) {
        text = "\n";  // end the line of marks before the blank line of the sections
    }
    write(text + sections + summary_text(summary, settings_.use_color));
}

void TerseFormatter::test_listed(const TestEntry& test) {
    write(listed_text(test));
}

}  // namespace harness
