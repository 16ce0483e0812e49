#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/owned_handle.hpp"
#include "skrim/os/file_info.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// Whole regular file, or nothing when it is missing, unreadable, not a regular file or larger
// than `max_size`. Symbolic links are followed: this is for the user's own files outside the data
// directory, whose trust rules do not reach there.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_size);

// Why the system would not make a file of the name `name` as it is (Windows keeps device names
// such as NUL and COM1 for itself), or nothing when it would. Ids become such names.
std::optional<std::string> name_refusal(std::string_view name);

// Names in a directory (without "." and ".."), sorted. Throws SkrimError when it cannot be read:
// a listing that failed is never taken for an empty directory.
std::vector<std::string> directory_entries(const TrustedDir& dir);

// The entry at `path` as it is (a symbolic link is described, not followed).
Result<FileInfo> examine_path(const std::filesystem::path& path);

// The calls below work relative to an open directory and never follow a symbolic link in `name`.
// `shown` names the file in error messages.

// A file that is not the caller's own is not read: another user's record is never believed.
std::optional<std::string> read_small_file_at(const TrustedDir& dir, const std::string& name,
                                              std::size_t max_size);
// Replaces the file atomically (a temporary sibling renamed over it), so a reader sees the old or
// the new content, never a part.
void replace_file_at(const TrustedDir& dir, const std::string& name, std::string_view data,
                     const std::filesystem::path& shown);
void create_file_if_missing_at(const TrustedDir& dir, const std::string& name,
                               const std::filesystem::path& shown);
bool entry_exists_at(const TrustedDir& dir, const std::string& name);
// Removes the directory `name` inside `parent` with everything in it; a symbolic link there is
// refused, not followed. Gone already is fine. Throws SkrimError.
void remove_tree_at(const TrustedDir& parent, const std::string& name,
                    const std::filesystem::path& shown);

// The entry `name` as it is (a symbolic link is described, not followed).
Result<FileInfo> examine_at(const TrustedDir& dir, const std::string& name);

enum class OpenFor {
    reading,    // never held up by something other than a file at the name (a FIFO)
    appending,  // every write at the end; made private when missing
};
// The file `name`, opened.
Result<foundation::OwnedHandle> open_file_at(const TrustedDir& dir, const std::string& name,
                                             OpenFor how);

Result<void> remove_file_at(const TrustedDir& dir, const std::string& name);
Result<void> remove_empty_dir_at(const TrustedDir& dir, const std::string& name);
// Renames, replacing whatever is at `to` (a file, or an empty directory).
Result<void> rename_at(const TrustedDir& from_dir, const std::string& from,
                       const TrustedDir& to_dir, const std::string& to);
// Places `from` at `to` unless an entry is there already (is_taken); a move that was cut short
// before is finished, so a message is never under two names for long.
Result<void> move_without_replacing(const TrustedDir& from_dir, const std::string& from,
                                    const TrustedDir& to_dir, const std::string& to);
// Flushes the file or directory to stable storage.
Result<void> flush_to_disk(NativeHandle file);

// Reads up to `size` bytes at `offset`, in one read: the count, 0 at the end of the file.
Result<std::size_t> read_at(NativeHandle file, char* buffer, std::size_t size, std::int64_t offset);
// Writes all of `bytes` at `offset`.
Result<void> write_at(NativeHandle file, std::string_view bytes, std::int64_t offset);
Result<void> truncate_file(NativeHandle file, std::int64_t size);

// Where a message begins in an output that is a regular file, so a cut copy can be taken back;
// other outputs (pipes, terminals) cannot take back what went out. Only bytes written at the end
// of the file can be known to be this process's: in append mode every write goes there, whatever
// the offset says.
struct OutputMark {
    bool at_end = false;  // the message is written at the file's end, which is `start`
    bool append = false;  // the output is open in append mode
    std::int64_t start = 0;
};
OutputMark mark_output(NativeHandle out);
// Takes back the `sent` bytes written after `mark`, when they are for sure all that follows it:
// the file ends where they end (and, out of append mode, so does the offset). Otherwise another
// writer shares the file, and nothing of it is cut. True when they were taken back.
bool take_back(NativeHandle out, const OutputMark& mark, std::size_t sent);

// The one source of unique name parts: this process's id and a per-process counter. A name made
// of them may still be taken (by a killed process that had the same id, or one of the same id
// in another pid namespace), so whoever creates a file under one moves on to the next when taken.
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
    TemporaryFile(const TrustedDir& dir, std::string name, foundation::OwnedHandle file)
        : dir_(dir.handle()), name_(std::move(name)), file_(std::move(file)) {}
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removes the file unless it was kept.
    ~TemporaryFile();

    NativeHandle handle() const noexcept { return file_.get(); }
    const std::string& name() const noexcept { return name_; }
    void close() noexcept { file_.close(); }
    // The file reached its place under another name, or stays for good: nothing to remove.
    void keep() noexcept { kept_ = true; }

  private:
    NativeHandle dir_;  // the directory's owner outlives this file
    std::string name_;
    foundation::OwnedHandle file_;
    bool kept_ = false;
};

// Creates a new file `prefix + unique_suffix() + suffix` in `dir`, never one that exists, open
// for reading and writing. Throws SkrimError naming `shown_dir`.
TemporaryFile create_unique_at(const TrustedDir& dir, const std::string& prefix,
                               const std::string& suffix, const std::filesystem::path& shown_dir);

}  // namespace skrim
