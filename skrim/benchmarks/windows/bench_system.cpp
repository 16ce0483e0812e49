#include "bench_system.hpp"

namespace skrim_bench {

const char* const floor_language = "Win32";
const char* const floor_aim = "1.5";

const char* empty_program() {
    return SKRIM_EMPTY_PROGRAM;
}

bool can_go_without_system_watch() {
    return false;
}

const char* peak_memory_unmeasurable() {
    return "not on Windows";
}

double peak_mib(const process::Command& /*invocation*/) {
    return -1;
}

// Flushing a volume takes administrator rights; each file skrim_bench wrote is closed, and the
// commands measured flush only their own.
void flush_file_systems() {}

}  // namespace skrim_bench
