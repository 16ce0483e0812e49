#pragma once

#include <cstdint>

#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

enum class FileKind { regular, directory, symbolic_link, other };

// Names one file on one file system: two names with equal ids lead to the same file.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t number = 0;

    bool operator==(const FileId&) const = default;
};

// What the spool's logic and the trust rules ask of a file.
struct FileInfo {
    FileKind kind = FileKind::other;
    FileId id;
    std::uint64_t size = 0;
    long long modified_ns = 0;  // since the epoch
    bool unlinked = false;      // no name leads to it any more
    bool owned_by_caller = false;
    // Who may read, write and run it: owner, group and others in the octal form, with the
    // set-id bits. The trust rules (trusted_dir.hpp) read them.
    std::uint32_t permissions = 0;
    std::uint64_t owner = 0;  // the number of the user who owns it
};

// The open file's information.
Result<FileInfo> examine(NativeHandle file);

}  // namespace skrim
