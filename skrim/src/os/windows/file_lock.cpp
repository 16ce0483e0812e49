#include "skrim/os/file_lock.hpp"

#include "os/windows/windows_calls.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

std::string shown(const TrustedDir& dir, const std::string& name) {
    return (dir.path() / name).string();
}

// The lock is one byte far past any data: a lock of Windows keeps others from reading and writing
// the bytes it covers, and a lock file that keeps data (`sequence`) is read by whoever holds it.
constexpr DWORD lock_offset_low = 0xFFFFFFF0;
constexpr DWORD lock_offset_high = 0x7FFFFFFF;

// Windows 10's deletion with POSIX semantics; MinGW-w64 names the class only for later targets.
constexpr auto file_disposition_info_ex =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileIdExtdDirectoryRestartInfo + 1);

bool same_id(const FileInfo& a, const FileInfo& b) {
    return a.id == b.id;
}

// Whether the file open as `file` is still the one at `name`: a lock taken on a file that was
// removed (or replaced) meanwhile guards nothing. A file being deleted is no longer at its path.
bool still_at_path(const TrustedDir& dir, const std::string& name, HANDLE file) {
    const std::optional<FileInfo> locked = examine(file);
    if (!locked) {
        throw_system_error("cannot examine lock " + shown(dir, name), last_error());
    }
    if (locked->unlinked) {
        return false;
    }
    const std::optional<FileInfo> current = examine_at(dir, name);
    if (!current) {
        const int error = last_error();
        if (!is_missing(error) && !is_transient(static_cast<DWORD>(error))) {
            throw_system_error("cannot examine lock " + shown(dir, name), error);
        }
        return false;
    }
    return same_id(*locked, *current);
}

DWORD flags_of(FileLock::Mode mode) {
    return mode == FileLock::Mode::shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
}

// LockFileEx on the lock's byte; false with GetLastError (ERROR_LOCK_VIOLATION: held by another,
// with LOCKFILE_FAIL_IMMEDIATELY).
bool take(HANDLE file, DWORD flags) {
    OVERLAPPED at{};
    at.Offset = lock_offset_low;
    at.OffsetHigh = lock_offset_high;
    return ::LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

// A lock file that is not the caller's alone (another user's, or one others may open, and so
// hold) is set aside and never locked: whoever holds it could keep every command waiting for
// ever. Without `create` it is then missing.
foundation::FileDescriptor open_lock_file(const TrustedDir& dir, const std::string& name,
                                          bool create) {
    const std::wstring path = path_in(dir, name);
    for (;;) {
        const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
        SECURITY_ATTRIBUTES* security = create ? private_attributes() : nullptr;
        // DELETE: whoever holds it exclusively may remove exactly this file.
        foundation::FileDescriptor file =
            open_path(path, GENERIC_READ | GENERIC_WRITE | DELETE, disposition, 0, security);
        if (!file.valid() && last_error() == ERROR_ACCESS_DENIED) {
            file = open_path(path, GENERIC_READ, disposition, 0, security);
        }
        if (!file.valid()) {
            return file;
        }
        const std::optional<FileInfo> info = examine(file.get());
        if (!info) {
            throw_system_error("cannot examine lock " + shown(dir, name), last_error());
        }
        std::optional<std::string> why = file_distrust_reason(*info, OthersMay::nothing);
        if (!why) {
            return file;
        }
        file.close();
        set_aside_untrusted(dir, name, *info, *why);
    }
}

enum class Attempt { got, busy, missing };

// One go at the lock without waiting; on got, `file` holds it.
Attempt try_take(const TrustedDir& dir, const std::string& name, DWORD flags,
                 foundation::FileDescriptor& file) {
    for (;;) {
        file = open_lock_file(dir, name, false);
        if (!file.valid()) {
            if (is_missing(last_error())) {
                return Attempt::missing;
            }
            throw_system_error("cannot open lock " + shown(dir, name), last_error());
        }
        const bool got = take(file.get(), flags | LOCKFILE_FAIL_IMMEDIATELY);
        if (!got && last_error() != ERROR_LOCK_VIOLATION && last_error() != ERROR_IO_PENDING) {
            throw_system_error("cannot lock " + shown(dir, name), last_error());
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

}  // namespace

FileLock::FileLock(const TrustedDir& dir, const std::string& name, Mode mode) {
    for (;;) {
        file_ = open_lock_file(dir, name, true);
        if (!file_.valid()) {
            throw_system_error("cannot open lock " + shown(dir, name), last_error());
        }
        if (!take(file_.get(), flags_of(mode))) {
            throw_system_error("cannot lock " + shown(dir, name), last_error());
        }
        if (still_at_path(dir, name, file_.get())) {
            return;
        }
    }
}

std::optional<FileLock> FileLock::try_create(const TrustedDir& dir, const std::string& name,
                                             Mode mode) {
    for (;;) {
        create_file_if_missing_at(dir, name, dir.path() / name);
        foundation::FileDescriptor file;
        switch (try_take(dir, name, flags_of(mode), file)) {
            case Attempt::got:
                return FileLock(std::move(file));
            case Attempt::busy:
                return std::nullopt;
            case Attempt::missing:
                break;  // removed by its holder in between: make it again
        }
    }
}

std::optional<FileLock> FileLock::try_existing(const TrustedDir& dir, const std::string& name,
                                               Mode mode) {
    foundation::FileDescriptor file;
    if (try_take(dir, name, flags_of(mode), file) != Attempt::got) {
        return std::nullopt;
    }
    return FileLock(std::move(file));
}

void FileLock::remove_file(const TrustedDir& dir, const std::string& name) {
    // Only the file this lock is on, through its own handle: whatever else lies at the path now
    // belongs to others. POSIX semantics where the system has them, so the name goes at once and
    // a waiter opening it makes a new file instead of meeting one being deleted.
    if (!still_at_path(dir, name, file_.get())) {
        return;
    }
    FILE_DISPOSITION_INFO_EX at_once{};
    at_once.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    if (::SetFileInformationByHandle(file_.get(), file_disposition_info_ex, &at_once,
                                     sizeof at_once)) {
        return;
    }
    FILE_DISPOSITION_INFO on_close{};
    on_close.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &on_close,
                                      sizeof on_close) &&
        !is_missing(last_error())) {
        throw_system_error("cannot remove lock " + shown(dir, name), last_error());
    }
}

bool lock_held(const TrustedDir& dir, const std::string& name) {
    // Got at once exclusively: nobody holds it. It is let go at once, so a waiter is barely held
    // up.
    foundation::FileDescriptor file;
    return try_take(dir, name, LOCKFILE_EXCLUSIVE_LOCK, file) == Attempt::busy;
}

}  // namespace skrim
