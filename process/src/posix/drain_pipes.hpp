#pragma once

#include <array>

#include "child_backend.hpp"

namespace process {

// The POSIX drain: poll(2) on the three pipes, the stdin pipe non-blocking once bytes are fed.
class PosixPipeDrain final : public PipeDrain {
  public:
    PosixPipeDrain(foundation::OwnedHandle stdin_pipe, foundation::OwnedHandle stdout_pipe,
                   foundation::OwnedHandle stderr_pipe);

    void feed(std::string bytes) override;
    void end_input() noexcept override;
    void close_input() noexcept override { feed_.fd.close(); }
    bool read_until(std::optional<std::chrono::steady_clock::time_point> deadline,
                    const Stop& stop) override;
    std::optional<foundation::OwnedHandle> take_stdout() override;
    std::optional<foundation::OwnedHandle> take_stderr() override;
    std::optional<foundation::OwnedHandle> take_stdin() override;

    struct Stream {
        foundation::OwnedHandle fd;
        std::string* bytes;
        int* error;  // the first error of either stream
    };

  private:
    struct Feed {
        foundation::OwnedHandle fd;
        std::string bytes;
        std::size_t written = 0;
        bool queued = false;  // feed() was called: the bytes go in, then the pipe closes
    };

    void write_feed();

    std::array<Stream, 2> streams_;
    Feed feed_;
};

}  // namespace process
