#pragma once

// What the shared trust rules and the opening of a trusted directory (trusted_dir.cpp) ask of
// each backend's trusted_dir.cpp, and what they give it back.

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/owned_handle.hpp"
#include "skrim/os/file_info.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

// Of the backend.

// Opens the parent directory of a trusted directory, followed as the user's own affair: the
// handle for TrustedDir::open_at (one that is not valid where the backend opens by path).
Result<foundation::OwnedHandle> open_parent_dir(const std::filesystem::path& parent);

// Why a file or directory described by `info`, which is not the caller's, is refused.
std::string owner_refusal(const FileInfo& info);
// Why a file of the caller's described by `info`, which others may use, is refused.
std::string others_refusal(const FileInfo& info);

// Of the shared file, for the backend.

// Refuses the directory or file at `path` with `why`. Throws SkrimError.
[[noreturn]] void refuse_to_use(const std::filesystem::path& path, const std::string& why);

// The permissions, as the four octal digits of a mode: "0755".
std::string mode_text(std::uint32_t permissions);

}  // namespace skrim
