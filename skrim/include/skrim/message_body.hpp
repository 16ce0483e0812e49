#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "skrim/os/files.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// The body of a message on its way into a spool. Up to a piece (1 MiB) it is held in memory; a
// longer one read from an input lies in a temporary file beside the spool instead, so a send
// holds a bounded amount of memory whatever the body's size.
class MessageBody {
  public:
    // A body held in memory.
    MessageBody(std::string bytes = {}) : bytes_(std::move(bytes)), size_(bytes_.size()) {}

    // All of `input`. A body longer than a piece goes on into a temporary file made in
    // `spill_dir` (named as a sender's, so a killed send leaves nothing that a clean-up keeps).
    // The read's error when the input cannot be read, Failure::too_large when it holds more than
    // max_body_size bytes. Throws SkrimError when the temporary file cannot be made or written.
    static Result<MessageBody> read_from(NativeHandle input, const TrustedDir& spill_dir);

    std::size_t size() const noexcept { return size_; }

    // Writes `header` and then the body to `out`: in one write when the body is held in memory,
    // else piece by piece. The error of a read or a write that fails.
    Result<void> write_after(std::string_view header, NativeHandle out) const;

  private:
    std::string bytes_;
    std::optional<TemporaryFile> spill_;
    std::size_t size_ = 0;
};

}  // namespace skrim
