#include "run/program_setup.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "run/standard_streams.hpp"

namespace harness {
namespace {

void (*interrupt_clean_up)() noexcept = nullptr;

// Windows runs it on a thread of its own.
BOOL WINAPI on_console_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    stop_standard_streams();
    interrupt_clean_up();
    // What the default handling gives; no exit handler runs while other threads still work.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

}  // namespace

void set_up_program() noexcept {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

// A program started with Ctrl-C ignored (CREATE_NEW_PROCESS_GROUP) still ignores it.
void end_on_interrupt(void (*clean_up)() noexcept) {
    interrupt_clean_up = clean_up;
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

bool stdout_is_terminal() noexcept {
    return _isatty(_fileno(stdout)) != 0;
}

}  // namespace harness
