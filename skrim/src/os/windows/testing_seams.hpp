#pragma once

// For tests only: where they may make the Windows backend meet what Wine never does.

#include <windows.h>

#include "foundation/windows/testing_seams.hpp"

namespace skrim::testing_seam {

// Failures injected before each try of the retry of passing conflicts.
using foundation::windows::testing_seam::InjectFailure;
using foundation::windows::testing_seam::set_inject_failure;

// Called before each try of a move that may replace a file (rename_at): a number other than 0
// refuses that try with it, as Windows refuses to replace a file that a reader has open (access
// denied), which Wine never does. nullptr: none.
void set_refuse_replacing(InjectFailure call);

}  // namespace skrim::testing_seam
