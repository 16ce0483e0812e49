#pragma once

#include <filesystem>
#include <utility>

namespace foundation {

// A new directory ".tmpXXXXXX" (six random characters of A-Z a-z 0-9) under the system's
// temporary directory ($TMPDIR, else /tmp; on Windows the folder GetTempPath names, from TMP or
// TEMP). Deleted with all its content on release; errors while deleting are ignored. On Windows a
// file that another program holds open for a moment (an indexer, an antivirus scanner) is
// retried for a while before it is given up (foundation/windows/retry.hpp).
class TempDir {
  public:
    static TempDir create();  // throws SystemError
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const noexcept { return path_; }
    // Gives the directory up: it stays with its content, and the path is returned.
    std::filesystem::path keep() noexcept { return std::exchange(path_, {}); }

  private:
    explicit TempDir(std::filesystem::path path) noexcept : path_(std::move(path)) {}
    void remove() noexcept;

    std::filesystem::path path_;
};

}  // namespace foundation
