// What a child costs on Windows (under Wine, where CI runs it): one Command::run of the test
// child with stdin and both outputs captured, against a bare CreateProcessW and wait of the same
// child with no handle of ours. Prints the median of each over the runs and their ratio.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "process/command.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool bare_run(const std::wstring& program) {
    std::wstring line = L"\"" + program + L"\" exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return false;
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc == 2 ? std::atoi(argv[1]) : 50;
    if (argc > 2 || runs <= 0) {
        std::fprintf(stderr,
                     "usage: process_start_cost [RUNS]  (a positive number, 50 unless given)\n");
        return 2;
    }
    const std::string child = PROCESS_BENCH_CHILD;
    const std::wstring wide_child(child.begin(), child.end());
    std::vector<double> command_runs;
    std::vector<double> bare_runs;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        const process::Output output =
            process::Command(child).arg("echo-stdin").stdin_bytes("hello world\n").run();
        command_runs.push_back(milliseconds_since(start));
        if (output.stdout_bytes != "hello world\n") {
            std::fprintf(stderr, "unexpected output: %s\n", output.stderr_bytes.c_str());
            return 1;
        }
        start = Clock::now();
        if (!bare_run(wide_child)) {
            std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
            return 1;
        }
        bare_runs.push_back(milliseconds_since(start));
    }
    const double command = median(command_runs);
    const double bare = median(bare_runs);
    std::printf(
        "%d runs, median wall time: Command::run %.1f ms, bare CreateProcessW %.1f ms, "
        "ratio %.2fx\n",
        runs, command, bare, command / bare);
    return 0;
}
