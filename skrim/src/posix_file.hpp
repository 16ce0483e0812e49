#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skrim {

// Owns one file descriptor and closes it once.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept;

  private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC always added; errno tells why when the result is not valid.
UniqueFd open_cloexec(const std::filesystem::path& path, int flags, mode_t mode = 0600);
UniqueFd open_cloexec_at(int dir_fd, const std::string& name, int flags, mode_t mode = 0600);

// Writes every byte, retrying short writes, EINTR and EAGAIN. False with errno set on failure.
bool write_all(int fd, std::string_view data);

// Appends the rest of `fd` to `out`. False with errno set on a read error, or with EFBIG when
// more than `max_size` bytes would be held.
bool read_to_end(int fd, std::string& out, std::size_t max_size);

// Whole regular file, or nothing when it is missing, unreadable, not a regular file or larger
// than `max_size`.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_size);

// Replaces `file` atomically: the data goes to a temporary sibling that is renamed over it, so a
// reader sees the old or the new content, never a part. Mode 0600. Throws SkrimError.
void replace_file(const std::filesystem::path& file, std::string_view data);

// Creates `file` empty (0600) unless it exists. Throws SkrimError.
void create_file_if_missing(const std::filesystem::path& file);

// mkdir with mode 0700; an existing real directory is fine. Throws SkrimError otherwise.
void make_private_dir(const std::filesystem::path& dir);
void make_private_dirs(const std::filesystem::path& dir);

bool entry_exists(const std::filesystem::path& path);
// True only for a directory that is not a symbolic link.
bool is_real_directory(const std::filesystem::path& path);

// Names in a directory (without "." and ".."), sorted; empty when it cannot be read.
std::vector<std::string> directory_entries(const std::filesystem::path& dir);
std::vector<std::string> directory_entries(int dir_fd);

// Removes a directory tree without following symbolic links. Entries that vanish meanwhile, or
// appear while it runs, are handled; a tree that is already gone is fine. Throws SkrimError.
void remove_tree(const std::filesystem::path& dir);

// A name part unique among all processes on this machine: pid and a per-process counter.
std::string unique_suffix();

}  // namespace skrim
