#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/file_descriptor.hpp"

namespace skrim {

// A directory skrim may write into and read from: opened without following a symbolic link, owned
// by the caller (the effective user) and writable by nobody else. Everything below it is reached
// through its descriptor (openat, renameat, unlinkat, fstatat, mkdirat), so nothing can be swapped
// in between the check and the use. A directory of the caller's that lacks owner permissions, or
// that group or others may write (left so by a umask), is made private instead of refused.
class TrustedDir {
  public:
    // The directory at `given`: its parents are the user's own affair, its last component is not
    // followed (trailing separators name the same directory). Missing parents are made when
    // `create`. Nothing when it is missing and not `create`. Throws SkrimError naming the path
    // when it is not trustworthy or cannot be opened.
    static std::optional<TrustedDir> open(const std::filesystem::path& given, bool create);

    // The directory `name` inside this one, under the same rules; a new one is made 0700.
    std::optional<TrustedDir> open_child(const std::string& name, bool create) const;
    // As open_child with `create`: there is always one afterwards, or an error.
    TrustedDir make_child(const std::string& name) const;

    int fd() const noexcept { return fd_.get(); }
    // For messages only: every access goes through fd().
    const std::filesystem::path& path() const noexcept { return path_; }

  private:
    TrustedDir(foundation::FileDescriptor fd, std::filesystem::path path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    static std::optional<TrustedDir> open_at(int parent_fd, const std::string& name,
                                             std::filesystem::path path, bool create);

    foundation::FileDescriptor fd_;
    std::filesystem::path path_;
};

// Why a directory described by `info` may not be trusted, or nothing when it may (perhaps after
// private_mode).
std::optional<std::string> distrust_reason(const struct stat& info);

// Why a file of a trusted directory described by `info` may not be trusted, or nothing when it
// may: it must be a regular file of the caller's that group and others have no more permissions
// on than `others_may` (0 for a lock file, which whoever may open can hold; 0055 for a file whose
// content is believed: nobody else may write it).
std::optional<std::string> file_distrust_reason(const struct stat& info, mode_t others_may);

// The name a file that is not trusted is set aside as: no perch id and no lock name starts so.
inline constexpr char set_aside_prefix[] = ".rejected-";

// Moves the file `name` of `dir`, while it is still the file `seen` describes, aside as
// .rejected-<name> and says on stderr `why`, so it is never waited on nor believed again and its
// name is free for a file of the caller's. The directory's own flock keeps two processes from
// moving each other's new file. Throws SkrimError.
void set_aside_untrusted(const TrustedDir& dir, const std::string& name, const struct stat& seen,
                         const std::string& why);
// The mode a trusted directory of the caller's described by `info` must be given, or nothing
// when it is fine as it is.
std::optional<mode_t> private_mode(const struct stat& info);

}  // namespace skrim
