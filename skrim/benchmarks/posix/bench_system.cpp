/*
 * The POSIX side of the benchmark's platform layer; peak memory comes from running the command
 * under GNU time through a shell and parsing stderr.
 */
#include "bench_system.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "child_process.hpp"

namespace skrim_bench {

namespace {

const char* const gnu_time = "/usr/bin/time";

}  // namespace

const char* const floor_language = "C";
const char* const floor_aim = "1.2";

const char* empty_program() {
    return "/bin/true";
}

bool can_go_without_system_watch() {
    return skrim_test::can_go_without_inotify();
}

const char* peak_memory_unmeasurable() {
    return ::access(gnu_time, X_OK) == 0 ? nullptr : "needs GNU time at /usr/bin/time";
}

double peak_mib(const process::Command& invocation) {
    // The shell takes the first word after the script as $0, so "$0" "$@" passes program and
    // arguments on unsplit.
    process::Command measured = skrim_test::run_through(
        invocation, "/bin/sh",
        {"-c", std::string(gnu_time) + R"( -f "peak %M" "$0" "$@" >/dev/null)"});
    process::Output finished = skrim_test::run(measured, std::chrono::seconds(120)).output;
    // Searches from the end because the command's own stderr precedes the line time prints.
    std::size_t at = finished.stderr_bytes.rfind("peak ");
    if (finished.status.code_or_minus_one() != 0 || at == std::string::npos) {
        std::fprintf(stderr, "%s failed (exit %d): %s\n", invocation.args().at(0).c_str(),
                     finished.status.code_or_minus_one(), finished.stderr_bytes.c_str());
        return -1;
    }
    // Skips the five characters of "peak "; %M counts KiB, so 65536 gives 64.0.
    return std::stod(finished.stderr_bytes.substr(at + 5)) / 1024.0;
}

void flush_file_systems() {
    ::sync();
}

}  // namespace skrim_bench
