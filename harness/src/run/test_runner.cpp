#include "run/test_runner.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "failure/failure_rendering.hpp"
#include "harness/failure.hpp"
#include "run/standard_streams.hpp"
#include "run/test_output_scope.hpp"

namespace harness {

namespace {

// The stream a test writes to: its own buffer, or standard output.
class TestStream {
  public:
    explicit TestStream(bool capture) : stdout_(&stdout_buffer_), capture_(capture) {}

    std::ostream& stream() { return capture_ ? captured_ : stdout_; }

    // The failure report goes after what the test printed, whatever state the test left the
    // stream in. Uncaptured it goes to standard error, where failure messages are looked for,
    // while what the test printed stays on standard output.
    void report_failure(const std::string& text) {
        if (!capture_) {
            write_to_stderr(text);
            return;
        }
        captured_.clear();
        captured_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string captured() const { return capture_ ? captured_.str() : std::string(); }

  private:
    std::ostringstream captured_;
    StdoutStreambuf stdout_buffer_;
    std::ostream stdout_;
    bool capture_;
};

// Calls the function and returns the rendered failure when it threw. The failure is rendered
// once the test's frames are gone, so the notes their destructors added are in.
template <class Body>
std::optional<std::string> call_catching(const TestEntry& entry, const RunnerSettings& settings,
                                         const TestOutputScope& scope, Body&& body) {
    try {
        if (entry.function == nullptr) {
            throw std::logic_error("the test has no function");
        }
        body();
    } catch (const TestFailure& failure) {
        return render_failure(entry.name, failure, settings.backtrace, settings.backtrace_variable,
                              scope.failure_notes());
    } catch (const std::exception& exception) {
        return render_foreign_failure(entry.name, exception.what(), scope.failure_notes());
    } catch (...) {
        return render_foreign_failure(entry.name, unknown_exception_text, scope.failure_notes());
    }
    return std::nullopt;
}

}  // namespace

CompletedTest run_test(const TestEntry& entry, const RunnerSettings& settings) {
    TestStream out(settings.capture);
    std::optional<std::string> failure;
    const Clock::time_point start = settings.clock->now();
    {
        const TestOutputScope scope(out.stream());
        failure = call_catching(entry, settings, scope, [&] { entry.function(); });
    }
    CompletedTest result;
    result.entry = entry;
    result.exec_time = settings.clock->now() - start;
    if (failure) {
        out.report_failure(*failure);
    }
    const bool should_fail = entry.attributes.should_fail;
    if (failure) {
        result.outcome = should_fail ? TestOutcome::passed : TestOutcome::failed;
    } else if (should_fail) {
        result.outcome = TestOutcome::failed_with_message;
        result.message = "test did not fail as expected";
    } else if (settings.ensure_time &&
               settings.ensure_time->is_critical(entry.attributes.kind, result.exec_time)) {
        result.outcome = TestOutcome::failed_time_limit;
    } else {
        result.outcome = TestOutcome::passed;
    }
    result.output = out.captured();
    return result;
}

namespace {

// Runs the function `iterations` times and returns the time per iteration.
std::chrono::nanoseconds time_batch(TestFunction function, std::uint64_t iterations) {
    // Measured on the steady clock always: a benchmark's figures are real time.
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < iterations; ++i) {
        function();
    }
    return (std::chrono::steady_clock::now() - start) / iterations;
}

BenchSamples measure(TestFunction function) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    // One call to learn the order of magnitude, then batches of at least a millisecond each,
    // about a second in all (at least 5 batches, at most 50).
    const nanoseconds first = std::max(time_batch(function, 1), nanoseconds(1));
    const std::uint64_t per_batch =
        std::max<std::uint64_t>(1, static_cast<std::uint64_t>(milliseconds(1) / first));
    const nanoseconds batch_time = first * static_cast<std::int64_t>(per_batch);
    const std::uint64_t batches = std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(std::chrono::seconds(1) / batch_time), 5, 50);
    std::vector<std::uint64_t> samples;
    for (std::uint64_t batch = 0; batch < batches; ++batch) {
        samples.push_back(static_cast<std::uint64_t>(time_batch(function, per_batch).count()));
    }
    std::sort(samples.begin(), samples.end());
    // Leave out the slowest and fastest tenth: a preempted batch says nothing of the code.
    const std::size_t cut = samples.size() / 10;
    const std::uint64_t low = samples[cut];
    const std::uint64_t high = samples[samples.size() - 1 - cut];
    return BenchSamples{samples[samples.size() / 2], high - low};
}

}  // namespace

CompletedTest run_benchmark(const TestEntry& entry, const RunnerSettings& settings) {
    TestStream out(settings.capture);
    BenchSamples samples;
    std::optional<std::string> failure;
    const Clock::time_point start = settings.clock->now();
    {
        const TestOutputScope scope(out.stream());
        failure = call_catching(entry, settings, scope, [&] { samples = measure(entry.function); });
    }
    CompletedTest result;
    result.entry = entry;
    result.exec_time = settings.clock->now() - start;
    if (failure) {
        out.report_failure(*failure);
        result.outcome = TestOutcome::failed;
    } else {
        result.outcome = TestOutcome::benchmarked;
        result.bench = samples;
    }
    result.output = out.captured();
    return result;
}

CompletedTest ignored_result(const TestEntry& entry) {
    CompletedTest result;
    result.entry = entry;
    result.outcome = TestOutcome::ignored;
    return result;
}

}  // namespace harness
