#pragma once

#include "foundation/native_handle.hpp"

namespace skrim {

// What the system names an open file, directory or pipe by (a descriptor, or a HANDLE). Only the
// backends look inside; the spool's logic passes it along.
using foundation::NativeHandle;

// This process's standard streams.
NativeHandle standard_input() noexcept;
NativeHandle standard_output() noexcept;
NativeHandle standard_error() noexcept;

}  // namespace skrim
