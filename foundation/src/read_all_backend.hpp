#pragma once

// What the shared read loops (read_all.cpp) ask of each platform's read_all.cpp, besides the
// read_some of the public header.

namespace foundation {

// Leaves the error of an input larger than its reader allows for SystemError::last(): EFBIG,
// or ERROR_FILE_TOO_LARGE on Windows.
void set_too_large_error() noexcept;

}  // namespace foundation
