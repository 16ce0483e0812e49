#pragma once

#include <utility>

#include "foundation/native_handle.hpp"

namespace foundation {

// Owns one native handle and closes it when released: a file descriptor, or a Windows HANDLE of
// any kind (a file, a pipe, an event, a process, a job).
class OwnedHandle {
  public:
    OwnedHandle() noexcept = default;
    explicit OwnedHandle(NativeHandle fd) noexcept
        : fd_(is_valid_handle(fd) ? fd : invalid_handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : fd_(std::exchange(other.fd_, invalid_handle)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { close(); }

    NativeHandle get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ != invalid_handle; }
    NativeHandle release() noexcept { return std::exchange(fd_, invalid_handle); }
    void close() noexcept;

  private:
    NativeHandle fd_ = invalid_handle;
};

}  // namespace foundation
