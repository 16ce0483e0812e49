#pragma once

// What the shared lock logic (file_lock.cpp) asks of each backend's file_lock.cpp: the system's
// lock on one open file, and the calls that open and remove a lock file.

#include <string>

#include "foundation/owned_handle.hpp"
#include "skrim/os/file_lock.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// Opens the lock file `name` of `dir` as it is (a link there is not followed), for reading and
// writing where the caller may and for reading otherwise; made private when missing and
// `create`. Its trust is the caller's to check.
Result<foundation::OwnedHandle> open_lock_file_at(const TrustedDir& dir, const std::string& name,
                                                  bool create);

// Locks the open lock file in `mode`, waiting until it is granted when `wait`.
Result<void> lock_file(NativeHandle file, FileLock::Mode mode, bool wait);

// Whether `error`, from a lock_file that did not wait, means that another process holds the lock.
bool is_lock_busy(ErrorCode error) noexcept;

// Whether `error`, from examining the lock file's name, means that no file is there any more.
bool is_gone_from_path(ErrorCode error) noexcept;

// Removes the lock file `name` of `dir` that `file`, holding its lock exclusively, has open.
Result<void> remove_locked_file(const TrustedDir& dir, const std::string& name, NativeHandle file);

}  // namespace skrim
