#include "skrim/os/trusted_dir.hpp"

#include "foundation/windows/wide_text.hpp"
#include "os/trusted_dir_backend.hpp"
#include "os/windows/windows_calls.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

// What a trusted directory's handle may do: read its owner and access list and set the latter,
// list it and examine it. Shared with everyone, so that others may still rename or remove it, as
// a stop moves a perch that a poll has open.
constexpr DWORD dir_access =
    READ_CONTROL | WRITE_DAC | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Writable by anyone but the caller, the system and the administrators, or lacking the caller's
// own full access (left so by hand): the caller's to fix.
bool needs_private(const FileInfo& info) {
    return (info.permissions & 0022) != 0 || (info.permissions & 0700) != 0700;
}

Result<foundation::OwnedHandle> open_dir(const std::wstring& path, DWORD access) {
    return open_path(path, access, OPEN_EXISTING);
}

// The last component of the open directory's name as the file system stores it. Windows' names
// ignore case, so opening "alice" opens "Alice" when that is there; the normalized name carries
// the case on disk (NTFS keeps it in the directory entry; Wine has the Unix name).
Result<std::wstring> stored_name(HANDLE dir) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(dir, path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
        if (length == 0) {
            return ErrorCode::last();
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);  // the size asked for, the terminating null included
    }
    const std::size_t separator = path.find_last_of(L'\\');
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Whether the directory opened at `path` is stored under exactly `name`. One whose name differs
// only in case is another's (perch Alice is not alice), never used nor taken over: a lookup takes
// it for missing (false), and a creation is refused with nothing made. Throws SkrimError.
bool has_exact_name(HANDLE dir, const std::string& name, const std::filesystem::path& path,
                    bool create) {
    const Result<std::wstring> stored = stored_name(dir);
    if (!stored) {
        throw_system_error("cannot examine " + path.string(), stored.error());
    }
    if (*stored == foundation::windows::wide(name)) {
        return true;
    }
    if (create) {
        throw SkrimError(exit_failure, "cannot create directory " + path.string() + ": " +
                                           foundation::windows::narrow(*stored) +
                                           " is there already, and Windows file names ignore case");
    }
    return false;
}

}  // namespace

std::string owner_refusal(const FileInfo&) {
    return "it is owned by another user, not by you";
}

std::string others_refusal(const FileInfo& info) {
    return "its access list lets others than you, SYSTEM and Administrators use it (as mode " +
           mode_text(info.permissions) + ")";
}

// Windows opens by path: the parent need only be there.
Result<foundation::OwnedHandle> open_parent_dir(const std::filesystem::path& parent) {
    if (::GetFileAttributesW(wide_path(parent).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return ErrorCode::last();
    }
    return foundation::OwnedHandle();
}

void set_aside_untrusted(const TrustedDir& dir, const std::string& name, const FileInfo& seen,
                         const std::string& why) {
    const std::string shown = dir.entry_path(name).string();
    // The file judged, opened by its name with the right to move it and moved through that
    // handle: whatever another process puts at the name meanwhile is never moved, so no lock is
    // needed (a named one is one that anybody in the session could take and hold).
    const Result<foundation::OwnedHandle> current =
        open_path(path_in(dir, name), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, OPEN_EXISTING);
    if (!current) {
        if (is_missing(current.error())) {
            return;  // gone: set aside by another process, or removed
        }
        throw_system_error("cannot set aside " + shown, current.error());
    }
    if (const Result<FileId> id = file_id_of(current->get()); !id || *id != seen.id) {
        return;  // another file now: not the one judged
    }
    // Under a name of skrim's own making, never replacing: a fixed name may have been taken by
    // whoever could write here before (by a directory, which no rename replaces).
    Result<void> moved;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = set_aside_name(name);
        const std::wstring target = path_in(dir, aside);
        moved = retry_transient(
            [&] { return rename_open_file(current->get(), target, AtTarget::refuse); });
        if (moved) {
            report("skrim: set aside " + shown + ": " + why);
            return;
        }
        if (!is_taken(moved.error())) {
            break;
        }
    }
    throw_system_error("cannot set aside " + shown, moved.error());
}

std::optional<TrustedDir> TrustedDir::open_at(NativeHandle parent, const std::string& name,
                                              std::filesystem::path path, bool create) {
    // The parent is the caller's and nobody else's (or the user's own affair, for the data
    // directory itself): the path leads where its handle would.
    const std::wstring wide = wide_path(path);
    // A child is named by skrim; the data directory by the user, in whatever case they like. Only
    // a child comes with its parent's handle: open_parent_dir above gives the data directory none.
    const bool named_by_skrim = parent != foundation::invalid_handle;
    if (create && !::CreateDirectoryW(wide.c_str(), private_attributes())) {
        if (const ErrorCode error = ErrorCode::last(); !is_taken(error)) {
            throw_system_error("cannot create directory " + path.string(), error);
        }
    }
    Result<foundation::OwnedHandle> opened = open_dir(wide, dir_access);
    if (!opened && opened.error().number() == ERROR_ACCESS_DENIED) {
        // A directory of the caller's that the access list keeps even from its owner: the owner
        // may always read and set the list, so it is made private again, then opened.
        if (const Result<foundation::OwnedHandle> bare = open_dir(wide, READ_CONTROL | WRITE_DAC)) {
            if (named_by_skrim && !has_exact_name(bare->get(), name, path, create)) {
                return std::nullopt;
            }
            const Result<FileInfo> info = file_info_of(bare->get(), WithId::no);
            if (info && info->owned_by_caller && make_private(bare->get())) {
                opened = open_dir(wide, dir_access);
            }
        }
    }
    if (!opened) {
        if (is_missing(opened.error())) {
            return std::nullopt;
        }
        throw_system_error("cannot open " + path.string(), opened.error());
    }
    if (named_by_skrim && !has_exact_name(opened->get(), name, path, create)) {
        return std::nullopt;
    }
    const Result<FileInfo> info = file_info_of(opened->get(), WithId::no);
    if (!info) {
        throw_system_error("cannot examine " + path.string(), info.error());
    }
    if (auto why = distrust_reason(*info)) {
        refuse_to_use(path, *why);
    }
    if (needs_private(*info)) {
        if (const Result<void> made = make_private(opened->get()); !made) {
            throw_system_error("cannot make " + path.string() + " private (as mode " +
                                   mode_text(info->permissions) + ")",
                               made.error());
        }
    }
    return TrustedDir(std::move(*opened), std::move(path));
}

}  // namespace skrim
