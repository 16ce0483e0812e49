#pragma once

#include <string>

#include "skrim/posix_file.hpp"
#include "skrim/trusted_dir.hpp"

namespace skrim {

// flock(2) on a lock file that is never removed while in use, so every process locks the same
// inode. Held until destruction.
class FileLock {
  public:
    enum class Mode { kShared, kExclusive };

    // Creates the lock file `name` in `dir` when missing and blocks until the lock is granted.
    // Throws SkrimError.
    FileLock(const TrustedDir& dir, const std::string& name, Mode mode);

  private:
    foundation::FileDescriptor fd_;
};

}  // namespace skrim
