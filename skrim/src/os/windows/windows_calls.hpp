#pragma once

// The Windows backend's own calls, shared by its files (and its tests).

#include <windows.h>

#include <filesystem>
#include <string>

#include "foundation/owned_handle.hpp"
#include "foundation/windows/retry.hpp"
#include "skrim/os/file_info.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// The retry of passing sharing conflicts: every call of this backend that opens, moves or removes
// a file of the spool goes through it.
using foundation::windows::is_transient;
using foundation::windows::retry_transient;
using foundation::windows::retry_while;

// The wide, extended (\\?\) path of `name` in `dir`: Win32 has no calls relative to an open
// directory, and a trusted directory is one nobody else can change, so its path leads where its
// handle does.
std::wstring path_in(const TrustedDir& dir, const std::string& name);
std::wstring wide_path(const std::filesystem::path& path);

// What this backend answers when a link was not followed (ERROR_STOPPED_ON_SYMLINK, which
// MinGW-w64's headers do not name).
inline constexpr int error_stopped_on_symlink = 1281;

// Every file this backend opens may be renamed and removed by others meanwhile, as on POSIX.
inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes that give what skrim creates a private, protected access list: the caller,
// SYSTEM and Administrators alone, passed on to what is made inside a directory.
SECURITY_ATTRIBUTES* private_attributes();
// Gives the open file or directory that access list.
Result<void> make_private(HANDLE file);

// CreateFileW of a file that may be a link: it is opened as what it is, never followed, and
// never inherited by a child. Transient sharing failures are retried (retry_transient).
Result<foundation::OwnedHandle> open_path(const std::wstring& path, DWORD access, DWORD disposition,
                                          DWORD flags = 0, SECURITY_ATTRIBUTES* security = nullptr);

// How rename_open_file treats a file at the target: the rename fails (is_taken), or replaces it
// with POSIX semantics: the name goes to the renamed file even while others have the old one open
// (sharing its deletion), where the system has them (Windows 10 1607 and later, on NTFS).
enum class AtTarget { refuse, replace_posix };

// Renames the file open as `file` (with DELETE access) to `target`, a full path: exactly that file,
// wherever it is now and whatever another process put at its old name meanwhile. Once, no retry.
Result<void> rename_open_file(HANDLE file, const std::wstring& target, AtTarget at_target);

// The identity of an open file: its volume's serial number and its index on the volume.
// Costly under Wine, which asks its mount manager for the serial (half a millisecond a call), so
// it is read only where an identity is compared.
Result<FileId> file_id_of(HANDLE file);

// Whether file_info_of reads the file's identity too (file_id_of), or leaves FileInfo::id empty
// for a caller that only judges kind, size or trust.
enum class WithId { yes, no };

// The information of an open file, trust included (owner and access list, which the handle may
// read: every handle this backend opens has READ_CONTROL).
Result<FileInfo> file_info_of(HANDLE file, WithId with_id = WithId::yes);

}  // namespace skrim
