#pragma once

#include "process/command.hpp"

// What skrim_bench measures differently, or not at all, on each platform.
namespace skrim_bench {

// The floor a durable send is held against: the language of the bare program and the aim for
// the ratio, whose start-up under Wine weighs more.
extern const char* const floor_language;
extern const char* const floor_aim;

// A program that does nothing, which skrim's start-up is held against.
const char* empty_program();

// Whether a poll can be made to go without the system's news of changes (a user namespace
// allowing no inotify instance), so that the timed look is measured.
bool can_go_without_system_watch();

// Why peak memory cannot be measured here, or nullptr when it can.
const char* peak_memory_unmeasurable();
// Peak memory of one run with its stdout thrown away, in MiB; negative when it failed.
double peak_mib(const process::Command& invocation);

// Writes out what the file systems hold, so a command measured next finds nothing still to write.
void flush_file_systems();

}  // namespace skrim_bench
