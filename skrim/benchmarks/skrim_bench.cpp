// Prints the figures that matter for skrim's responsiveness:
//   - send latency: from the start of a normal `send` to its exit (the message is on disk then);
//   - wake latency: from the exit of a normal `send` to the exit of the `poll --once` it woke;
//   - start-up cost: `skrim list` in an empty home against /bin/true, as a ratio of medians.
// Usage: skrim_bench [SKRIM_EXECUTABLE]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWakeRuns = 50;
constexpr int kStartupRuns = 300;

double millis(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Summary {
    double median = 0;
    double max = 0;
    double mean = 0;
};

Summary summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    Summary summary;
    summary.median = samples[samples.size() / 2];
    summary.max = samples.back();
    for (double sample : samples) {
        summary.mean += sample;
    }
    summary.mean /= static_cast<double>(samples.size());
    return summary;
}

bool measure_wake(const std::string& skrim, std::vector<double>& samples,
                  std::vector<double>& send_samples) {
    skrim_test::TempHome home(skrim);
    for (int run = 0; run < kWakeRuns; ++run) {
        skrim_test::ChildProcess poll(home.skrim({"poll", "bench", "--setup", "--once"}));
        // READY comes once the poll watches its inbox.
        if (!poll.wait_for_err("READY:bench", 10s)) {
            std::fprintf(stderr, "poll did not get ready: %s\n", poll.err().c_str());
            return false;
        }
        Clock::time_point send_started = Clock::now();
        skrim_test::Finished sent =
            skrim_test::run(home.skrim({"send", "bench", "bencher"}, "ping\n"));
        Clock::time_point send_exited = Clock::now();
        send_samples.push_back(millis(send_exited - send_started));
        skrim_test::Finished woke = poll.finish(10s);
        Clock::time_point poll_exited = Clock::now();
        if (sent.exit_code != 0 || woke.exit_code != 0 || woke.timed_out ||
            woke.out != "__REPLY_TO__:bencher\nping\n") {
            std::fprintf(stderr, "run %d failed: send %d (%s), poll %d (%s)\n", run, sent.exit_code,
                         sent.err.c_str(), woke.exit_code, woke.err.c_str());
            return false;
        }
        samples.push_back(millis(poll_exited - send_exited));
    }
    return true;
}

double time_one(const skrim_test::Invocation& invocation) {
    Clock::time_point start = Clock::now();
    skrim_test::Finished finished = skrim_test::run(invocation);
    Clock::time_point end = Clock::now();
    if (finished.exit_code != 0) {
        std::fprintf(stderr, "%s exited with %d: %s\n", invocation.program.c_str(),
                     finished.exit_code, finished.err.c_str());
    }
    return millis(end - start);
}

}  // namespace

int main(int argc, char** argv) {
    std::string skrim = argc > 1 ? argv[1] : SKRIM_UNDER_TEST;
    std::printf("skrim: %s\n", skrim.c_str());

    std::vector<double> wake;
    std::vector<double> send;
    if (!measure_wake(skrim, wake, send)) {
        return 1;
    }
    Summary send_summary = summarize(send);
    std::printf("send latency over %d runs: median %.3f ms, mean %.3f ms, max %.3f ms\n", kWakeRuns,
                send_summary.median, send_summary.mean, send_summary.max);
    Summary wake_summary = summarize(wake);
    std::printf(
        "wake latency over %d runs: median %.3f ms, mean %.3f ms, max %.3f ms (aim: median < 5 "
        "ms)\n",
        kWakeRuns, wake_summary.median, wake_summary.mean, wake_summary.max);

    // Interleaved, so both see the same load on the machine.
    skrim_test::TempHome empty(skrim);
    skrim_test::Invocation list = empty.skrim({"list"});
    skrim_test::Invocation truth{"/bin/true", {}, {}, {}, {}};
    std::vector<double> list_times;
    std::vector<double> true_times;
    for (int run = 0; run < kStartupRuns; ++run) {
        true_times.push_back(time_one(truth));
        list_times.push_back(time_one(list));
    }
    Summary list_summary = summarize(list_times);
    Summary true_summary = summarize(true_times);
    std::printf(
        "skrim list (empty home): median %.3f ms; /bin/true: median %.3f ms; "
        "ratio %.2f (aim: < 2)\n",
        list_summary.median, true_summary.median, list_summary.median / true_summary.median);
    return 0;
}
