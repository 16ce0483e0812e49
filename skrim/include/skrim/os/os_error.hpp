#pragma once

#include "foundation/result.hpp"

namespace skrim {

// A call of the operating-system layer that fails gives the system's own error: a Result holds
// its value or the error code (errno on POSIX, a Windows error code). The spool's logic tells
// errors apart only through the kinds below, and reports them in the system's words
// (throw_system_error); a failure it finds itself is one of foundation::Failure.
using foundation::ErrorCode;
using foundation::Failure;
using foundation::Result;

// Nothing is at the name.
bool is_missing(ErrorCode error) noexcept;
// The target name is taken (a file, or a directory that is not empty).
bool is_taken(ErrorCode error) noexcept;
// The last component is a symbolic link, which was not followed.
bool is_link_refusal(ErrorCode error) noexcept;

}  // namespace skrim
