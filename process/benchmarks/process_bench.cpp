// Cost of one captured run against the floor of starting and reaping the same child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/environ.hpp"
#include "process/command.hpp"

namespace {

// CPU seconds used so far by this process and its reaped children: unlike wall time, this
// hardly moves when other work shares the machine.
double cpu_seconds_with_children() {
    double total = 0.0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        // RUSAGE_CHILDREN counts a child only once it has been waited for, so a run must reap its
        // child before the closing reading.
        rusage usage{};
        getrusage(who, &usage);
        // The microsecond parts may add up to more than a second: 1 s + 0 s with 700000 us +
        // 600000 us gives 1 + 1.3 = 2.3.
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Adds the counter "cpu_us": CPU microseconds per iteration, children included.
class CpuWithChildren {
  public:
    // The first reading is taken here, so the object is made after the setup and right before the
    // timed loop.
    explicit CpuWithChildren(benchmark::State& state)
        : state_(state), start_(cpu_seconds_with_children()) {}
    // Runs when the benchmark function returns, also after a break. For example 0.5 CPU seconds
    // over 250 iterations give 0.5 * 1e6 / 250 = 2000 us.
    ~CpuWithChildren() {
        state_.counters["cpu_us"] =
            benchmark::Counter((cpu_seconds_with_children() - start_) * 1e6 /
                               static_cast<double>(state_.iterations()));
    }
    // A copy would write the same counter again when it is destroyed.
    CpuWithChildren(const CpuWithChildren&) = delete;
    CpuWithChildren& operator=(const CpuWithChildren&) = delete;

  private:
    benchmark::State& state_;
    double start_;
};

constexpr const char* child = PROCESS_BENCH_CHILD;

// The child copies its stdin to stdout and writes one line to stderr.
void BM_CommandRun(benchmark::State& state) {
    process::Command command(child);
    command.arg("echo-stdin").stdin_bytes("hello world\n");
    CpuWithChildren cpu(state);
    for (auto _ : state) {
        process::Output output = command.run();
        // The code is an optional: a child killed by a signal has none, which also compares
        // unequal to 0.
        if (output.status.code != 0 || output.stdout_bytes != "hello world\n") {
            state.SkipWithError("unexpected output");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
}
// Real time decides the iteration count, since the work is done in the child. The five repetitions
// supply the values for the medians, and the unit makes the reported times microseconds, as main
// prints them.
BENCHMARK(BM_CommandRun)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The same child with its streams on /dev/null: nothing written, nothing captured.
void BM_BarePosixSpawn(benchmark::State& state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = child;
    std::string mode = "echo-stdin";
    // posix_spawn wants pointers to non-const char, so the arguments live in strings that must
    // outlast the loop.
    char* argv[] = {program.data(), mode.data(), nullptr};
    CpuWithChildren cpu(state);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The order matters: pid is valid only once the spawn has returned 0. A wait status of 0
        // means a normal exit with code 0.
        if (posix_spawn(&pid, child, &actions, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("spawn failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_BarePosixSpawn)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Keeps the wall time (us) and CPU time per iteration of every repetition so that main can print
// the ratio of the medians.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    RecordingReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as the mean; they are left
            // out so that they don't enter the medians.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                // The bare function name carries no suffix for options such as real time or
                // repetitions, so main can look it up as written in the source.
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                auto cpu = run.counters.find("cpu_us");
                if (cpu != run.counters.end()) {
                    cpu_times[run.run_name.function_name].push_back(cpu->second.value);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A name without recorded runs gets an empty list here, and so a median of 0.0.
    double median_real(const std::string& name) { return median(times[name]); }
    double median_cpu(const std::string& name) { return median(cpu_times[name]); }

  private:
    // Sorts the stored list in place. Five values give the one at index 2; four give the mean of
    // those at 1 and 2.
    static double median(std::vector<double>& values) {
        if (values.empty()) {
            return 0.0;
        }
        std::sort(values.begin(), values.end());
        std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::vector<double>> cpu_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double run = reporter.median_real("BM_CommandRun");
    double bare = reporter.median_real("BM_BarePosixSpawn");
    // A median is 0.0 when a benchmark was filtered out or failed each time; no ratio is printed
    // then.
    if (run > 0.0 && bare > 0.0) {
        std::printf("wall time per run (median): Command::run %.1f us, bare %.1f us, ratio %.3fx\n",
                    run, bare, run / bare);
    }
    double run_cpu = reporter.median_cpu("BM_CommandRun");
    double bare_cpu = reporter.median_cpu("BM_BarePosixSpawn");
    if (run_cpu > 0.0 && bare_cpu > 0.0) {
        std::printf(
            "CPU per run, children included (median): Command::run %.1f us, bare %.1f us, "
            "ratio %.3fx\n",
            run_cpu, bare_cpu, run_cpu / bare_cpu);
    }
    // The aim is only printed: the exit code is 0 whatever the ratios are.
    std::printf("aim: ratio <= 1.3x\n");
    return 0;
}
