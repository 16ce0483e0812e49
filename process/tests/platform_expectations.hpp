#pragma once

// What the shared tests expect where the platforms differ; tests/posix and tests/windows each
// define these.

#include <string>

#include "foundation/owned_handle.hpp"
#include "process/exit_status.hpp"
#include "process/process_id.hpp"

// How Child::kill ends a child: SIGKILL on POSIX, exit code 1 on Windows.
bool ended_by_force(const process::ExitStatus& status);
extern const std::string forced_end_text;

// How the test child ends when its next write meets a pipe without reader: killed by SIGPIPE
// on POSIX; on Windows it sees the error and exits with 3.
bool ended_by_broken_pipe(const process::ExitStatus& status);

// The process has ended and been reaped: it is no longer there to signal or open.
bool process_is_gone(process::ProcessId pid);

// The process has ended: gone, or (POSIX) a zombie that whoever inherited it has not reaped yet,
// as an init that reaps no orphans leaves them.
bool process_has_ended(process::ProcessId pid);

// Keeps the id of a running process from naming another one while the result is held, so that
// process_has_ended keeps asking about this one: on Windows a handle to it (Wine gives an id
// again at once); POSIX gives a pid again only after all the others, so it needs none.
foundation::OwnedHandle hold_process_id(process::ProcessId pid);

// Nothing a run did is left of SIGPIPE in the test process (nothing pending, nothing blocked,
// default handling): on POSIX; Windows has no signals.
void expect_broken_pipe_signal_untouched();

// Sets a variable of the test process's environment, or removes it when `value` is null, as the
// process layer reads it. Only while no other thread of the test runs.
void set_environment_variable(const char* name, const char* value);
