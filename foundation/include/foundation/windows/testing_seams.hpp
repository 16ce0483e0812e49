#pragma once

// Windows only, for tests: what they may make the retry of passing conflicts meet.

#include <windows.h>

namespace foundation::windows::testing_seam {

// Called before each try of retry_transient and retry_while: a number other than 0 fails that
// try with it, as if the system had answered so (and it is judged as the system's answer would
// be). Tests inject sharing violations; nullptr: none.
using InjectFailure = DWORD (*)();
void set_inject_failure(InjectFailure call);

}  // namespace foundation::windows::testing_seam
