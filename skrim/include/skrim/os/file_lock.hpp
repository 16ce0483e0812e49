#pragma once

#include <optional>
#include <string>

#include "foundation/owned_handle.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// A lock on a lock file in a lock directory (flock on POSIX). A lock file may be removed, but only
// by whoever holds it exclusively (remove_file); every locker checks after locking that the file
// it locked is still the one at the path and starts over otherwise, so two processes never hold
// "the same" lock on two different files. Held until destruction; released at once when the
// process dies.
class FileLock {
  public:
    enum class Mode { shared, exclusive };

    // Creates the lock file `name` in `dir` when missing and blocks until the lock is granted.
    // Throws SkrimError.
    FileLock(const TrustedDir& dir, const std::string& name, Mode mode);

    // As the constructor, without waiting: nothing while another process holds the lock in a
    // conflicting mode. Throws SkrimError.
    static std::optional<FileLock> try_create(const TrustedDir& dir, const std::string& name,
                                              Mode mode);

    // Without waiting and without creating the file: nothing when the lock file does not exist or
    // another process holds the lock in a conflicting mode. Throws SkrimError.
    static std::optional<FileLock> try_existing(const TrustedDir& dir, const std::string& name,
                                                Mode mode);

    // Removes the lock file. Only for an exclusive holder: nobody else holds it then, and whoever
    // waits for it finds it gone once it gets it and takes the file made after it.
    void remove_file(const TrustedDir& dir, const std::string& name);

    // The locked file, open for reading and writing, for a lock file that keeps data of its own.
    NativeHandle handle() const noexcept { return file_.get(); }

  private:
    explicit FileLock(foundation::OwnedHandle file) : file_(std::move(file)) {}

    foundation::OwnedHandle file_;
};

// Whether a process holds the lock `name` in any mode. A missing lock file is not held.
bool lock_held(const TrustedDir& dir, const std::string& name);

}  // namespace skrim
