#pragma once

// What the shared temporary files (temporary_file.cpp) ask of each backend's files.cpp.

#include <string>

#include "foundation/owned_handle.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// Creates the file `name` in `dir`, private, open for reading and writing, failing when anything
// is at the name (a link too: is_taken).
Result<foundation::OwnedHandle> create_new_file_at(const TrustedDir& dir, const std::string& name);

// Removes the closed temporary file `name` from the directory open as `dir`, as well as it can.
void remove_temporary_file(NativeHandle dir, const std::string& name) noexcept;

}  // namespace skrim
