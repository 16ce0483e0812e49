#include "skrim/os/file_lock.hpp"

#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

std::string shown_lock(const TrustedDir& dir, const std::string& name) {
    return dir.entry_path(name).string();
}

}  // namespace

// A lock taken on a file that was removed (or replaced) meanwhile guards nothing. A file being
// deleted is no longer at its path.
bool FileLock::still_at_path(const TrustedDir& dir, const std::string& name, NativeHandle file) {
    const Result<FileInfo> locked = examine(file);
    if (!locked) {
        throw_system_error("cannot examine lock " + shown_lock(dir, name), locked.error());
    }
    if (locked->unlinked) {
        return false;
    }
    const Result<FileInfo> current = examine_at(dir, name);
    if (!current) {
        if (!is_gone_from_path(current.error())) {
            throw_system_error("cannot examine lock " + shown_lock(dir, name), current.error());
        }
        return false;
    }
    return locked->id == current->id;
}

// A lock file that is not the caller's alone (another user's, or one others may open, and so
// hold) is set aside and never locked: whoever holds it could keep every command waiting for
// ever. Without `create` it is then missing. Set aside once: whatever is at the name afterwards
// was made by the caller's own commands, nobody else can make a file in a trusted directory, so
// one that is not private either shows what the file system gives every file (vfat and exfat
// mounted with a umask, CIFS, WSL's Windows drives), and setting it aside again would never end.
Result<foundation::OwnedHandle> FileLock::open_trusted(const TrustedDir& dir,
                                                       const std::string& name, bool create) {
    for (bool set_aside = false;; set_aside = true) {
        Result<foundation::OwnedHandle> file = open_file(dir, name, create);
        if (!file) {
            return file;
        }
        const Result<FileInfo> info = examine(file->get());
        if (!info) {
            throw_system_error("cannot examine lock " + shown_lock(dir, name), info.error());
        }
        std::optional<std::string> why = file_distrust_reason(*info, OthersMay::nothing);
        if (!why) {
            return file;
        }
        if (set_aside) {
            throw SkrimError(exit_failure,
                             "cannot lock " + shown_lock(dir, name) + ": " + *why +
                                 " though it was made anew: the file system gives its files a "
                                 "fixed mode or owner, so none of them can be kept private");
        }
        file->close();
        set_aside_untrusted(dir, name, *info, *why);
    }
}

FileLock::Attempt FileLock::try_take(const TrustedDir& dir, const std::string& name, Mode mode,
                                     foundation::OwnedHandle& file, bool create) {
    for (;;) {
        Result<foundation::OwnedHandle> opened = open_trusted(dir, name, create);
        if (!opened) {
            if (is_missing(opened.error()) && !create) {
                return Attempt::missing;
            }
            throw_system_error("cannot open lock " + shown_lock(dir, name), opened.error());
        }
        file = std::move(*opened);
        const Result<void> locked = lock(file.get(), mode, false);
        const bool got = locked.has_value();
        if (!got && !is_busy(locked.error())) {
            throw_system_error("cannot lock " + shown_lock(dir, name), locked.error());
        }
        // Held or not, an answer about a file that left the path is about nobody's lock.
        if (still_at_path(dir, name, file.get())) {
            if (!got) {
                file.close();
            }
            return got ? Attempt::got : Attempt::busy;
        }
    }
}

FileLock::FileLock(const TrustedDir& dir, const std::string& name, Mode mode) {
    for (;;) {
        Result<foundation::OwnedHandle> opened = open_trusted(dir, name, true);
        if (!opened) {
            throw_system_error("cannot open lock " + shown_lock(dir, name), opened.error());
        }
        file_ = std::move(*opened);
        if (const Result<void> locked = lock(file_.get(), mode, true); !locked) {
            throw_system_error("cannot lock " + shown_lock(dir, name), locked.error());
        }
        if (still_at_path(dir, name, file_.get())) {
            return;
        }
    }
}

std::optional<FileLock> FileLock::try_create(const TrustedDir& dir, const std::string& name,
                                             Mode mode) {
    foundation::OwnedHandle file;
    if (try_take(dir, name, mode, file, true) != Attempt::got) {
        return std::nullopt;
    }
    return FileLock(std::move(file));
}

std::optional<FileLock> FileLock::try_existing(const TrustedDir& dir, const std::string& name,
                                               Mode mode) {
    foundation::OwnedHandle file;
    if (try_take(dir, name, mode, file, false) != Attempt::got) {
        return std::nullopt;
    }
    return FileLock(std::move(file));
}

void FileLock::remove_file(const TrustedDir& dir, const std::string& name) {
    // Only the file this lock is on: whatever else lies at the path now belongs to others.
    if (!still_at_path(dir, name, file_.get())) {
        return;
    }
    if (const Result<void> removed = remove_locked(dir, name, file_.get());
        !removed && !is_missing(removed.error())) {
        throw_system_error("cannot remove lock " + shown_lock(dir, name), removed.error());
    }
}

bool lock_held(const TrustedDir& dir, const std::string& name) {
    // Got at once exclusively: nobody holds it. It is let go at once, so a waiter is barely held
    // up.
    foundation::OwnedHandle file;
    return FileLock::try_take(dir, name, FileLock::Mode::exclusive, file, false) ==
           FileLock::Attempt::busy;
}

}  // namespace skrim
