#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/report_formats.hpp"
#include "run/selection.hpp"
#include "run/time_limits.hpp"

namespace harness {

enum class ColorChoice { automatic, always, never };

// Everything the command line (and the variables that stand in for options) asks of a run.
struct Options {
    bool help = false;
    bool version = false;
    bool list = false;
    SelectionCriteria selection;              // filters, --exact, --skip, the ignored options
    std::optional<std::size_t> test_threads;  // unset: the variable, else the processor count
    bool no_capture = false;
    bool show_output = false;
    const ReportFormat* format = &report_formats().front();  // never null
    ColorChoice color = ColorChoice::automatic;
    bool run_tests = true;        // false with --bench alone: tests are reported as ignored
    bool run_benchmarks = false;  // --bench
    std::optional<std::string> logfile;
    // Experimental, accepted only with -Z unstable-options.
    bool fail_fast = false;
    bool force_run_in_process =
        false;  // tests always run in this process; accepted for compatibility
    bool report_time = false;
    bool ensure_time = false;
    std::optional<TimeLimits> time_limits;  // set when --report-time or --ensure-time is given
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;

    bool operator==(const Options&) const = default;
};

}  // namespace harness
