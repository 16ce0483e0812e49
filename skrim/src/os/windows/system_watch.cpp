// ReadDirectoryChangesW tells of arrivals in the inbox and of the perch's marker going away.
#include "os/system_watch.hpp"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/owned_handle.hpp"
#include "foundation/windows/wide_text.hpp"
#include "os/windows/windows_calls.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"

namespace skrim {

namespace {

// One directory watched with overlapped reads, a read always pending.
class DirectoryChanges {
  public:
    // Opened by path, then held against the handle already checked: the same file, or no watch.
    Result<void> start(const TrustedDir& dir) {
        const std::wstring path = foundation::windows::extended_path(dir.path());
        // Backup semantics is what lets CreateFileW open a directory at all, and overlapped keeps
        // the reads from blocking. Sharing delete leaves others free to rename or remove the
        // directory while it is watched.
        directory_ = foundation::OwnedHandle(::CreateFileW(
            path.c_str(), FILE_LIST_DIRECTORY,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_OVERLAPPED,
            nullptr));
        if (!directory_.valid()) {
            return ErrorCode::last();
        }
        if (!same_file(directory_.get(), dir.handle())) {
            return ErrorCode(ERROR_FILE_NOT_FOUND);  // something else is at the path now
        }
        // Manual reset, so a completed read stays signalled until read() resets it, however many
        // waits see it first.
        event_ = foundation::OwnedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event_.valid()) {
            return ErrorCode::last();
        }
        return read();
    }

    HANDLE event() const noexcept { return event_.get(); }

    // The changes of the read that completed; a new read is pending afterwards. `overflowed` when
    // the system dropped changes.
    Result<void> take(std::vector<std::pair<DWORD, std::wstring>>& changes, bool& overflowed) {
        DWORD got = 0;
        // Does not wait: call it only once the event is signalled, since a read still pending
        // comes back as an error.
        if (!::GetOverlappedResult(directory_.get(), &overlapped_, &got, FALSE)) {
            if (const ErrorCode error = ErrorCode::last();
                error.number() != ERROR_NOTIFY_ENUM_DIR) {
                return error;
            }
            overflowed = true;
        } else if (got == 0) {
            overflowed = true;  // the buffer was too small for what happened
        }
        // Records are chained by byte offsets from one to the next, and the last has offset 0.
        // After an overflow nothing was written, so got is 0 and the loop is skipped.
        for (DWORD offset = 0; got > 0 && offset < got;) {
            FILE_NOTIFY_INFORMATION info;
            std::memcpy(&info, buffer_ + offset, sizeof info);
            const auto* name = reinterpret_cast<const wchar_t*>(
                buffer_ + offset + offsetof(FILE_NOTIFY_INFORMATION, FileName));
            // The name has no terminating null and its length is in bytes: 10 bytes are 5
            // characters.
            changes.emplace_back(info.Action,
                                 std::wstring(name, info.FileNameLength / sizeof(wchar_t)));
            if (info.NextEntryOffset == 0) {
                break;
            }
            offset += info.NextEntryOffset;
        }
        // Only after the names are copied out, since the new read writes into the same buffer.
        // Changes made between two reads are kept by the system for the open handle and come with
        // the next one.
        return read();
    }

  private:
    static bool same_file(HANDLE a, HANDLE b) {
        const Result<FileId> first = file_id_of(a);
        const Result<FileId> second = file_id_of(b);
        return first && second && *first == *second;
    }

    // No other read may be pending here: the system writes to overlapped_ and buffer_ until the
    // read completes, so the object must also stay where it is in memory.
    Result<void> read() {
        ::ResetEvent(event_.get());
        overlapped_ = {};
        overlapped_.hEvent = event_.get();
        // Names coming and going only, in the directory itself and not below it: writing to a file
        // already there wakes nobody.
        const DWORD wanted = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
        return foundation::ok_or_last_error(
            ::ReadDirectoryChangesW(directory_.get(), buffer_, sizeof buffer_, FALSE, wanted,
                                    nullptr, &overlapped_, nullptr) != 0);
    }

    foundation::OwnedHandle directory_;
    foundation::OwnedHandle event_;
    OVERLAPPED overlapped_{};
    // The system requires DWORD alignment, and refuses more than 64 KiB for a directory on a
    // network share.
    alignas(DWORD) unsigned char buffer_[64 * 1024];
};

class ChangeNotices final : public SystemWatch {
  public:
    explicit ChangeNotices(std::string marker) : marker_(foundation::windows::wide(marker)) {}

    // Both directories watched; otherwise the error, and in `failed` the directory it is of.
    Result<void> start(const TrustedDir& perch_dir, const TrustedDir& inbox, std::string& failed) {
        for (auto [watch, dir] : {std::pair{&perch_, &perch_dir}, std::pair{&inbox_, &inbox}}) {
            if (Result<void> started = watch->start(*dir); !started) {
                failed = dir->path().string();
                return started;
            }
        }
        return {};
    }

    // Returns at the first arrival, loss of the marker, overflow or timeout; a negative timeout
    // waits forever. start() must have succeeded before.
    InboxWatch::Events wait(std::chrono::milliseconds timeout) override {
        InboxWatch::Events events;
        // The order matters: when both are signalled the lower index is reported, so the perch is
        // handled first and the inbox keeps its signal for the next wait.
        const HANDLE waiters[2] = {perch_.event(), inbox_.event()};
        // Changes that mean nothing here, such as a file leaving the inbox, fill in no event and
        // lead to another wait.
        while (!events.perch_gone && !events.overflowed && events.arrived.empty()) {
            const DWORD limit =
                timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
            const DWORD woken = ::WaitForMultipleObjects(2, waiters, FALSE, limit);
            if (woken == WAIT_TIMEOUT) {
                events.timed_out = true;
                return events;
            }
            if (woken != WAIT_OBJECT_0 && woken != WAIT_OBJECT_0 + 1) {
                throw_system_error("cannot wait for directory changes", ErrorCode::last());
            }
            const bool of_perch = woken == WAIT_OBJECT_0;
            std::vector<std::pair<DWORD, std::wstring>> changes;
            if (const Result<void> taken =
                    (of_perch ? perch_ : inbox_).take(changes, events.overflowed);
                !taken) {
                // This holds for either directory: losing the inbox is reported as perch_gone too.
                const auto error = static_cast<DWORD>(taken.error().number());
                // The directory itself went: pending deletion, or deleted.
                if (error == ERROR_ACCESS_DENIED || error == ERROR_DELETE_PENDING ||
                    error == ERROR_FILE_NOT_FOUND) {
                    events.perch_gone = true;
                    return events;
                }
                throw_system_error("cannot read directory changes", taken.error());
            }
            for (const auto& [action, name] : changes) {
                if (of_perch) {
                    // A marker removed and put back within one batch still counts as gone, as no
                    // later entry clears the flag.
                    if ((action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME) &&
                        name == marker_) {
                        events.perch_gone = true;
                    }
                } else if (action == FILE_ACTION_ADDED || action == FILE_ACTION_RENAMED_NEW_NAME) {
                    events.arrived.push_back(foundation::windows::narrow(name));
                }
            }
        }
        return events;
    }

  private:
    std::wstring marker_;
    DirectoryChanges perch_;
    DirectoryChanges inbox_;
};

}  // namespace

std::unique_ptr<SystemWatch> start_system_watch(const TrustedDir& perch_dir,
                                                const TrustedDir& inbox,
                                                const std::string& marker) {
    auto watch = std::make_unique<ChangeNotices>(marker);
    std::string failed;
    if (const Result<void> started = watch->start(perch_dir, inbox, failed); !started) {
        report("skrim: cannot watch " + failed + " for changes: " + started.error().message() +
               timed_look_note);
        // Null rather than an exception, so the caller must check for it.
        return nullptr;
    }
    return watch;
}

}  // namespace skrim
