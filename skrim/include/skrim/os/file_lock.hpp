#pragma once

#include <optional>
#include <string>

#include "foundation/owned_handle.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"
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
    friend bool lock_held(const TrustedDir& dir, const std::string& name);

    enum class Attempt { got, busy, missing };

    explicit FileLock(foundation::OwnedHandle file) : file_(std::move(file)) {}

    // What every platform does alike (file_lock.cpp).

    // One go at the lock without waiting, on the lock file made first when missing and `create`;
    // on got, `file` holds it.
    static Attempt try_take(const TrustedDir& dir, const std::string& name, Mode mode,
                            foundation::OwnedHandle& file, bool create);
    // The lock file, once it is the caller's alone; one that is not is set aside first.
    static Result<foundation::OwnedHandle> open_trusted(const TrustedDir& dir,
                                                        const std::string& name, bool create);
    // Whether the file open as `file` is still the one at `name`.
    static bool still_at_path(const TrustedDir& dir, const std::string& name, NativeHandle file);

    // What each platform's file_lock.cpp defines: the system's lock on one open file, and the
    // calls that open and remove a lock file.

    // Opens the lock file `name` of `dir` as it is (a link there is not followed), for reading and
    // writing where the caller may and for reading otherwise; made private when missing and
    // `create`. Its trust is the caller's to check.
    static Result<foundation::OwnedHandle> open_file(const TrustedDir& dir, const std::string& name,
                                                     bool create);
    // Locks the open lock file in `mode`, waiting until it is granted when `wait`.
    static Result<void> lock(NativeHandle file, Mode mode, bool wait);
    // Whether `error`, from a lock that did not wait, means that another process holds the lock.
    static bool is_busy(ErrorCode error) noexcept;
    // Whether `error`, from examining the lock file's name, means that no file is there any more.
    static bool is_gone_from_path(ErrorCode error) noexcept;
    // Removes the lock file `name` of `dir` that `file`, holding its lock exclusively, has open.
    static Result<void> remove_locked(const TrustedDir& dir, const std::string& name,
                                      NativeHandle file);

    foundation::OwnedHandle file_;
};

// Whether a process holds the lock `name` in any mode. A missing lock file is not held.
bool lock_held(const TrustedDir& dir, const std::string& name);

}  // namespace skrim
