#pragma once

#include <windows.h>

#include <array>

#include "child_backend.hpp"

namespace process {

// The Windows drain: overlapped reads on the two output pipes and an overlapped write on the
// stdin pipe, all waited for at once. A read or write still in flight when a call returns stays
// in flight for the next; giving a pipe up or releasing the drain cancels it first, keeping what
// it read. A handle opened without FILE_FLAG_OVERLAPPED is served too, each transfer then done
// before the wait.
class WindowsPipeDrain final : public PipeDrain {
  public:
    WindowsPipeDrain(foundation::OwnedHandle stdin_pipe, foundation::OwnedHandle stdout_pipe,
                     foundation::OwnedHandle stderr_pipe);
    ~WindowsPipeDrain() override;

    void feed(std::string bytes) override;
    void end_input() noexcept override;
    void close_input() noexcept override;
    bool read_until(std::optional<std::chrono::steady_clock::time_point> deadline,
                    const Stop& stop) override;
    std::optional<foundation::OwnedHandle> take_stdout() override;
    std::optional<foundation::OwnedHandle> take_stderr() override;
    std::optional<foundation::OwnedHandle> take_stdin() override;

    // One overlapped transfer on a pipe, and what it moves.
    struct Transfer {
        foundation::OwnedHandle pipe;
        foundation::OwnedHandle event;
        OVERLAPPED overlapped{};
        bool in_flight = false;
    };
    struct Stream {
        Transfer transfer;
        std::string* bytes;
        std::array<char, 65536> buffer{};
    };
    struct Feed {
        Transfer transfer;
        std::string bytes;
        std::size_t written = 0;
        bool queued = false;  // feed() was called: the bytes go in, then the pipe closes
    };

  private:
    // Starts what should be in flight: a read on each open output, the next write of the feed.
    void start_transfers();
    // Takes the results of the transfers that have ended; `wait` blocks for each.
    void finish_transfers(bool wait);
    void finish_read(Stream& stream, bool wait);
    void finish_write(bool wait);
    void fail(Stream& stream, DWORD error);
    // Cancels a transfer in flight and takes its result (bytes it read still count).
    void cancel(Stream& stream);
    void cancel_feed() noexcept;

    std::array<Stream, 2> streams_;
    Feed feed_;
};

}  // namespace process
