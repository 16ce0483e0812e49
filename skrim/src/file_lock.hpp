#pragma once

#include <filesystem>

#include "posix_file.hpp"

namespace skrim {

// flock(2) on a lock file that is never removed, so every process locks the same inode.
// Held until destruction.
class FileLock {
  public:
    enum class Mode { kShared, kExclusive };

    // Creates the lock file when missing and blocks until the lock is granted. Throws SkrimError.
    FileLock(const std::filesystem::path& lock_file, Mode mode);

  private:
    UniqueFd fd_;
};

}  // namespace skrim
