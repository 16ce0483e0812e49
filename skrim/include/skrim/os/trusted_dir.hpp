#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/owned_handle.hpp"
#include "skrim/os/file_info.hpp"
#include "skrim/os/native_handle.hpp"

namespace skrim {

// A directory skrim may write into and read from: opened without following a symbolic link, owned
// by the caller (the effective user) and writable by nobody else. Everything below it is reached
// through its handle, relative to it, so nothing can be swapped in between the check and the use.
// A directory of the caller's that lacks owner permissions, or that others may write (left so by
// a umask), is made private instead of refused.
class TrustedDir {
  public:
    // The directory at `given`: its parents are the user's own affair, its last component is not
    // followed (trailing separators name the same directory). Missing parents are made when
    // `create`. Nothing when it is missing and not `create`. Throws SkrimError naming the path
    // when it is not trustworthy or cannot be opened.
    static std::optional<TrustedDir> open(const std::filesystem::path& given, bool create);

    // The directory `name` inside this one, under the same rules; a new one is private.
    std::optional<TrustedDir> open_child(const std::string& name, bool create) const;
    // As open_child with `create`: there is always one afterwards, or an error.
    TrustedDir make_child(const std::string& name) const;

    // For the operating-system layer's calls relative to this directory.
    NativeHandle handle() const noexcept { return handle_.get(); }
    // For messages only: every access goes through handle().
    const std::filesystem::path& path() const noexcept { return path_; }
    // The path of the entry `name` (UTF-8, as the calls relative to this directory take it, and
    // as a listing gives it), for messages only.
    std::filesystem::path entry_path(const std::string& name) const;

  private:
    TrustedDir(foundation::OwnedHandle handle, std::filesystem::path path)
        : handle_(std::move(handle)), path_(std::move(path)) {}

    static std::optional<TrustedDir> open_at(NativeHandle parent, const std::string& name,
                                             std::filesystem::path path, bool create);

    foundation::OwnedHandle handle_;
    std::filesystem::path path_;
};

// Why a directory described by `info` may not be trusted, or nothing when it may (perhaps after
// it was made private).
std::optional<std::string> distrust_reason(const FileInfo& info);

// Who else a file of a trusted directory may be open to.
enum class OthersMay {
    nothing,  // a lock file, which whoever may open can hold
    read,     // a file whose content is believed: nobody else may write it
};

// Why a file of a trusted directory described by `info` may not be trusted, or nothing when it
// may: it must be a regular file of the caller's that others may use no more than `others_may`.
std::optional<std::string> file_distrust_reason(const FileInfo& info, OthersMay others_may);

// The names a file that is not trusted is set aside as begin so: no perch id and no lock name
// does.
inline constexpr char set_aside_prefix[] = ".rejected-";

// A name to set the file `name` aside as, of skrim's own making: .rejected-<name>.<pid>-<n>. A
// fixed name could have been taken by someone else while the directory was open to them (by a
// directory, which no rename replaces). It may still be taken by what an earlier process of the
// same pid left: the next one is another.
std::string set_aside_name(const std::string& name);

// Moves the file `name` of `dir`, while it is still the file `seen` describes, aside under a name
// of set_aside_name's and says on stderr `why`, so it is never waited on nor believed again and
// its name is free for a file of the caller's. On POSIX a lock on the directory itself keeps two
// processes from moving each other's new file; others may hold it too, so it is waited on for a
// bounded time only. Windows moves the judged file through a handle of its own and needs no
// lock. Throws SkrimError.
void set_aside_untrusted(const TrustedDir& dir, const std::string& name, const FileInfo& seen,
                         const std::string& why);

}  // namespace skrim
