#pragma once

#include <utility>

#include "foundation/native_handle.hpp"

namespace foundation {

// Owns one native handle (a file descriptor, or a Windows HANDLE) and closes it when released.
class FileDescriptor {
  public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(NativeHandle fd) noexcept
        : fd_(is_valid_handle(fd) ? fd : invalid_handle) {}
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, invalid_handle)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    NativeHandle get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ != invalid_handle; }
    NativeHandle release() noexcept { return std::exchange(fd_, invalid_handle); }
    void close() noexcept;

  private:
    NativeHandle fd_ = invalid_handle;
};

}  // namespace foundation
