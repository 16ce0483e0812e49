#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "foundation/file_descriptor.hpp"

namespace process {

struct DrainedBytes {
    std::string stdout_bytes;
    std::string stderr_bytes;
    int read_error = 0;  // errno of the first failed read or poll, 0 when none failed
};

// A child's two output pipes, read at the same time so a child filling one pipe never stalls
// while the other is read. An invalid descriptor counts as an ended stream; a read error gives
// empty bytes for that stream and is kept in read_error.
class PipeDrain {
  public:
    PipeDrain(foundation::FileDescriptor stdout_pipe, foundation::FileDescriptor stderr_pipe);

    // Reads until both pipes have ended, closing them (true), or until `deadline` has passed
    // (false); without a deadline it never gives up. A deadline already passed still takes
    // what is ready at once.
    bool read_until(std::optional<std::chrono::steady_clock::time_point> deadline);

    DrainedBytes take_bytes() { return std::move(drained_); }

  private:
    struct Stream {
        foundation::FileDescriptor fd;
        std::string* bytes;
        int* error;  // the first error of either stream
    };

    DrainedBytes drained_;
    std::array<Stream, 2> streams_;
};

// Reads both pipes to their ends at the same time and closes them.
DrainedBytes drain_pipes(foundation::FileDescriptor stdout_pipe,
                         foundation::FileDescriptor stderr_pipe);

}  // namespace process
