#pragma once

// How the Windows backend starts a process: CreateProcessW with an explicit list of the handles
// it inherits, in a job of its own, for a child (os_process.cpp) and for the program that takes
// this one's place (replace_current_process.cpp).
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/owned_handle.hpp"

namespace process {

// The standard handles a new process gets; each one that is not null is inherited, and nothing
// else is.
struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

// Starts the first of `candidates` that Windows runs, with `flags` added to those it always
// needs; throws SystemError with the most telling failure otherwise (one that is not "not found"
// wins, as execvp remembers a denied candidate). The handles of `streams` must be inheritable.
PROCESS_INFORMATION create_process(const std::vector<std::string>& candidates,
                                   std::wstring command_line, std::wstring& environment,
                                   const StandardHandles& streams, DWORD flags);

// How often a start that the system failed for itself (ERROR_INTERNAL_ERROR) is tried before its
// failure stands. Wine answers so when the new process died in its own start-up, before any of
// the program ran (with address randomization, about one start in ten thousand: see
// scripts/wine-run), so trying again runs the program once.
inline constexpr int internal_error_tries = 5;

namespace testing_seam {
// Called before each CreateProcessW: a number other than 0 fails that try with it, as if the
// system had answered so. Tests inject ERROR_INTERNAL_ERROR; nullptr: none.
using InjectStartFailure = DWORD (*)();
void set_inject_start_failure(InjectStartFailure call);
}  // namespace testing_seam

// A job that ends every process in it when its last handle closes, and keeps crash dialogs
// from waiting for a click. Empty where Windows refuses one (the process then runs without).
foundation::OwnedHandle make_job();

}  // namespace process
