// Cost of one captured run against the floor of starting and reaping the same child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "process/command.hpp"

extern char** environ;

namespace {

constexpr const char* child = PROCESS_BENCH_CHILD;

// The child copies its stdin to stdout and writes one line to stderr.
void BM_CommandRun(benchmark::State& state) {
    process::Command command(child);
    command.arg("echo-stdin").stdin_bytes("hello world\n");
    for (auto _ : state) {
        process::Output output = command.run();
        if (output.status.code != 0 || output.stdout_bytes != "hello world\n") {
            state.SkipWithError("unexpected output");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_CommandRun)->UseRealTime()->MinTime(2.0);

// The same child with its streams on /dev/null: nothing written, nothing captured.
void BM_BarePosixSpawn(benchmark::State& state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = child;
    std::string mode = "echo-stdin";
    char* argv[] = {program.data(), mode.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, child, &actions, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("spawn failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_BarePosixSpawn)->UseRealTime()->MinTime(2.0);

// Keeps the real time per iteration of every run so that main can print the ratio.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                per_iteration[run.benchmark_name()] =
                    run.GetAdjustedRealTime();  // in the run's time unit
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> per_iteration;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto run = reporter.per_iteration.find("BM_CommandRun/min_time:2.000/real_time");
    auto bare = reporter.per_iteration.find("BM_BarePosixSpawn/min_time:2.000/real_time");
    if (run != reporter.per_iteration.end() && bare != reporter.per_iteration.end()) {
        std::printf("ratio Command::run / bare posix_spawn+waitpid: %.3fx (aim <= 1.3x)\n",
                    run->second / bare->second);
    }
    return 0;
}
