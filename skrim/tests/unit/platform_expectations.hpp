#pragma once

// What the unit tests of shared behaviour ask of the platform where its answer differs: each
// backend's test folder defines these.

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/native_handle.hpp"
#include "foundation/owned_handle.hpp"

namespace skrim {

// The owner, group and others bits examine() shows for a file skrim made private: 0600 on POSIX;
// Windows gives the caller's full access, shown as 0700.
std::uint32_t private_file_permissions();

// The error a read reports when the file ends before the length it was known to have.
int short_read_error();

// The error of a write that found the disk full.
int disk_full_error();

// Sets the modification time of the file or directory at `path` (nanoseconds since the epoch, as
// FileInfo::modified_ns gives it). Fails the test when it cannot.
void set_modified(const std::filesystem::path& path, long long ns);

// Sends what the code under test writes on its standard error to a file while it lives.
class CapturedStderr {
  public:
    explicit CapturedStderr(const std::filesystem::path& file);
    ~CapturedStderr() { restore(); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Stops the capture and gives what was written.
    std::string text();

  private:
    void restore();

    std::filesystem::path file_;
    // A copy of the stream (POSIX), or the file it went to (Windows).
    foundation::OwnedHandle held_;
    // Where the stream is put back: its number (POSIX), or the handle it had (Windows).
    foundation::NativeHandle previous_ = foundation::invalid_handle;
    bool capturing_ = false;
};

}  // namespace skrim
