#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_descriptor.hpp"

namespace skrim {

// openat(2) with O_CLOEXEC always added; errno tells why when the result is not valid.
foundation::FileDescriptor open_cloexec_at(int dir_fd, const std::string& name, int flags,
                                           mode_t mode = 0600);

// Whole regular file, or nothing when it is missing, unreadable, not a regular file or larger
// than `max_size`. Symbolic links are followed: this is for the user's own files outside the data
// directory, whose trust rules do not reach there.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_size);

// Names in a directory (without "." and ".."), sorted. Throws SkrimError when it cannot be read:
// a listing that failed is never taken for an empty directory.
std::vector<std::string> directory_entries(int dir_fd);

// The same operations relative to an open directory, never following a symbolic link in `name`.
// `shown` names the file in error messages.
// A file that is not the caller's own is not read: another user's record is never believed.
std::optional<std::string> read_small_file_at(int dir_fd, const std::string& name,
                                              std::size_t max_size);
// Replaces the file atomically (a temporary sibling renamed over it), so a reader sees the old or
// the new content, never a part.
void replace_file_at(int dir_fd, const std::string& name, std::string_view data,
                     const std::filesystem::path& shown);
namespace testing_seam {
// Called with the file's name before replace_file_at puts a new file in place; tests end the
// process's work there, as a kill would. nullptr: nothing is called.
using BeforeReplace = void (*)(const std::string& name);
void set_before_replace(BeforeReplace call);
}  // namespace testing_seam

void create_file_if_missing_at(int dir_fd, const std::string& name,
                               const std::filesystem::path& shown);
bool entry_exists_at(int dir_fd, const std::string& name);
// Removes the directory `name` inside `parent_fd` with everything in it; a symbolic link there is
// refused, not followed. Gone already is fine. Throws SkrimError.
void remove_tree_at(int parent_fd, const std::string& name, const std::filesystem::path& shown);

// The one source of unique name parts: this process's pid and a per-process counter. A name made
// of them may still be taken (by a killed process that had the same pid, or one of the same pid
// in another pid namespace), so whoever creates a file under one moves on to the next on EEXIST.
struct UniqueNumber {
    long long pid;
    unsigned long long count;
};
UniqueNumber next_unique_number();
// "<pid>-<count>".
std::string unique_suffix();

// A file made under a fresh name that must go again unless it is kept: a message or a record
// being written, which a failure, an exception included, must not leave behind.
class TemporaryFile {
  public:
    TemporaryFile(int dir_fd, std::string name, foundation::FileDescriptor fd)
        : dir_fd_(dir_fd), name_(std::move(name)), fd_(std::move(fd)) {}
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removes the file unless it was kept.
    ~TemporaryFile();

    int fd() const noexcept { return fd_.get(); }
    const std::string& name() const noexcept { return name_; }
    void close() noexcept { fd_.close(); }
    // The file reached its place under another name, or stays for good: nothing to remove.
    void keep() noexcept { kept_ = true; }

  private:
    int dir_fd_;  // the directory's owner outlives this file
    std::string name_;
    foundation::FileDescriptor fd_;
    bool kept_ = false;
};

// Creates a new file `prefix + unique_suffix() + suffix` in `dir_fd`, never one that exists, open
// for reading and writing. Throws SkrimError naming `shown_dir`.
TemporaryFile create_unique_at(int dir_fd, const std::string& prefix, const std::string& suffix,
                               const std::filesystem::path& shown_dir);

}  // namespace skrim
