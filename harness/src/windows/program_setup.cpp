#include "run/program_setup.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace harness {

void set_up_program() noexcept {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

bool stdout_is_terminal() noexcept {
    return _isatty(_fileno(stdout)) != 0;
}

}  // namespace harness
