#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "foundation/file_descriptor.hpp"

namespace process {

struct DrainedBytes {
    std::string stdout_bytes;
    std::string stderr_bytes;
    int read_error = 0;  // errno of the first failed read or poll, 0 when none failed
};

// The pipes of one child, and their one owner: stdout and stderr, read at the same time so a
// child filling one pipe never stalls while the other is read, and stdin, written as the child
// takes the bytes, so a child that answers while it reads never stalls either. An invalid
// descriptor counts as an ended stream; a read error gives empty bytes for that stream and is
// kept in read_error. Not movable: the streams point into the bytes it holds.
class PipeDrain {
  public:
    using Stop = std::function<bool(const DrainedBytes&)>;

    PipeDrain(foundation::FileDescriptor stdin_pipe, foundation::FileDescriptor stdout_pipe,
              foundation::FileDescriptor stderr_pipe);
    PipeDrain(const PipeDrain&) = delete;
    PipeDrain& operator=(const PipeDrain&) = delete;
    ~PipeDrain() = default;

    // Queues `bytes` for stdin: they are written during the reads, then stdin is closed; empty
    // bytes close it at once. A reader that is gone or any other write error just ends the
    // feeding, and SIGPIPE never reaches the process. Dropped when stdin is not open.
    void feed(std::string bytes);
    // Closes stdin unless bytes are queued for it; those still go in, and it closes after them.
    void end_input() noexcept;

    // Reads until both output pipes have ended, closing them (true), until `deadline` has passed
    // or until `stop` holds for the bytes read so far (false); without a deadline it never gives
    // up. `stop` is asked before the first read and after each one. A deadline already passed
    // still takes what is ready at once. A feed still open when the outputs end stays open.
    bool read_until(std::optional<std::chrono::steady_clock::time_point> deadline,
                    const Stop& stop = {});

    const DrainedBytes& bytes() const noexcept { return drained_; }
    DrainedBytes take_bytes() { return std::move(drained_); }

    // The pipes themselves, for a caller that takes one over or closes it early.
    foundation::FileDescriptor& stdout_pipe() noexcept { return streams_[0].fd; }
    foundation::FileDescriptor& stderr_pipe() noexcept { return streams_[1].fd; }
    foundation::FileDescriptor& stdin_pipe() noexcept { return feed_.fd; }

  private:
    struct Stream {
        foundation::FileDescriptor fd;
        std::string* bytes;
        int* error;  // the first error of either stream
    };
    struct Feed {
        foundation::FileDescriptor fd;
        std::string bytes;
        std::size_t written = 0;
        bool queued = false;  // feed() was called: the bytes go in, then the pipe closes
    };

    void write_feed();

    DrainedBytes drained_;
    std::array<Stream, 2> streams_;
    Feed feed_;
};

}  // namespace process
