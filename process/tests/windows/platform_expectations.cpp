/*
 * Tells from exit codes how a child ended, and probes or holds processes through handles opened by
 * pid.
 */
#include "platform_expectations.hpp"

#include <windows.h>

bool ended_by_force(const process::ExitStatus& status) {
    return status.code == 1;
}

const std::string forced_end_text = "exit code: 1";

// The test child's flood mode returns 3 once a write fails.
bool ended_by_broken_pipe(const process::ExitStatus& status) {
    return status.code == 3;
}

bool process_is_gone(process::ProcessId pid) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return true;
    }
    // An ended process can still be opened while another handle holds it, so a zero-timeout wait
    // decides.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Windows has no signals.
bool process_has_ended(process::ProcessId pid) {
    return process_is_gone(pid);
}

// While the handle stays open, Windows cannot reuse the pid.
foundation::OwnedHandle hold_process_id(process::ProcessId pid) {
    return foundation::OwnedHandle(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
}

void expect_broken_pipe_signal_untouched() {}

void set_environment_variable(const char* name, const char* value) {
    SetEnvironmentVariableA(name, value);
}
