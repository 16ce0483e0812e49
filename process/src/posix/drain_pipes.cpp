/*
 * Moves bytes between the caller and a child's pipes in one poll loop on the calling thread. Each
 * round of read_until gathers the outputs still open, adds stdin while a feed is queued, polls,
 * writes one piece of the feed and reads one piece from each ready output. The streams append to
 * the base class's drained_ through pointers, and an invalid handle marks a stream as ended. feed
 * only queues, so its bytes move only while read_until runs.
 */
#include "posix/drain_pipes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "posix/poll_timeout.hpp"
#include "posix/sigpipe_guard.hpp"

namespace process {
namespace {

using Stream = PosixPipeDrain::Stream;

std::optional<foundation::OwnedHandle> take(foundation::OwnedHandle& fd) {
    if (!fd.valid()) {
        return std::nullopt;
    }
    return std::move(fd);
}

// Bytes already read are dropped, so a cut-short output cannot pass for a whole one.
void fail(Stream& stream, int error) {
    stream.bytes->clear();
    stream.fd.close();
    if (*stream.error == 0) {
        *stream.error = error;
    }
}

// Reads what is available; closes the stream at its end or on an error.
void read_available(Stream& stream) {
    // One read per ready report: the outputs are not made non-blocking here, so a second read
    // could block.
    std::array<char, 65536> buffer;
    ssize_t count = ::read(stream.fd.get(), buffer.data(), buffer.size());
    if (count > 0) {
        stream.bytes->append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count == 0) {
        stream.fd.close();
    } else if (errno != EINTR && errno != EAGAIN) {
        // EINTR and EAGAIN leave the stream open, and the next round polls it again.
        fail(stream, errno);
    }
}

// The streams still open as poll entries; `polled` maps each entry back to its stream.
nfds_t poll_entries(std::array<Stream, 2>& streams, std::array<pollfd, 3>& fds,
                    std::array<Stream*, 2>& polled) {
    // Entries are packed: with stdout ended, stderr sits in fds[0], polled[0] points to streams[1]
    // and count is 1.
    nfds_t count = 0;
    for (Stream& stream : streams) {
        if (stream.fd.valid()) {
            fds[count] = pollfd{stream.fd.get(), POLLIN, 0};
            polled[count] = &stream;
            ++count;
        }
    }
    return count;
}

// Reads from every stream poll found ready; a failed poll (errno) fails every polled stream.
void serve(const std::array<pollfd, 3>& fds, const std::array<Stream*, 2>& polled, nfds_t count,
           int ready) {
    if (ready < 0) {
        // Saved first, as closing the first stream may change errno before the second is failed.
        const int error = errno;
        for (nfds_t i = 0; i < count; ++i) {
            fail(*polled[i], error);
        }
        return;
    }
    for (nfds_t i = 0; i < count; ++i) {
        if ((fds[i].revents & POLLNVAL) != 0) {
            fail(*polled[i], EBADF);
        } else if (fds[i].revents != 0) {
            // A hang-up without POLLIN comes here too: the read then returns 0 and closes the
            // stream.
            read_available(*polled[i]);
        }
    }
}

}  // namespace

PosixPipeDrain::PosixPipeDrain(foundation::OwnedHandle stdin_pipe,
                               foundation::OwnedHandle stdout_pipe,
                               foundation::OwnedHandle stderr_pipe)
    : streams_{Stream{std::move(stdout_pipe), &drained_.stdout_bytes, &drained_.read_error},
               Stream{std::move(stderr_pipe), &drained_.stderr_bytes, &drained_.read_error}},
      feed_{std::move(stdin_pipe), {}, 0, false} {}

void PosixPipeDrain::feed(std::string bytes) {
    if (!feed_.fd.valid()) {
        return;
    }
    // Replaces whatever an earlier feed had not yet written.
    feed_.bytes = std::move(bytes);
    feed_.written = 0;
    feed_.queued = true;
    if (feed_.bytes.empty()) {
        feed_.fd.close();
        return;
    }
    // Only as much as the pipe takes at a time, so the outputs are read in between.
    const int flags = ::fcntl(feed_.fd.get(), F_GETFL);
    // A blocking write could stall the loop while the child waits for its outputs to be read, so
    // stdin is closed instead.
    if (flags < 0 || ::fcntl(feed_.fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        feed_.fd.close();
    }
}

void PosixPipeDrain::end_input() noexcept {
    if (!feed_.queued) {
        feed_.fd.close();
    }
}

void PosixPipeDrain::write_feed() {
    SigpipeGuard guard;
    // Offers only the rest: of 100000 bytes with 65536 written, the next call offers 34464.
    const ssize_t written = ::write(feed_.fd.get(), feed_.bytes.data() + feed_.written,
                                    feed_.bytes.size() - feed_.written);
    if (written > 0) {
        feed_.written += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EPIPE) {
        guard.take_back_raised();
    }
    if ((written < 0 && errno != EINTR && errno != EAGAIN) || feed_.written == feed_.bytes.size()) {
        feed_.fd.close();
    }
}

bool PosixPipeDrain::read_until(std::optional<std::chrono::steady_clock::time_point> deadline,
                                const Stop& stop) {
    for (bool first_round = true;; first_round = false) {
        std::array<pollfd, 3> fds{};
        std::array<Stream*, 2> polled{};
        const nfds_t count = poll_entries(streams_, fds, polled);
        // Tested before stop and the deadline, so ended outputs give true even if the last read
        // made stop hold.
        if (count == 0) {
            return true;
        }
        if (stop && stop(drained_)) {
            return false;
        }
        // Checked between rounds too, so a writer that never pauses cannot hold us past it.
        if (!first_round && deadline && std::chrono::steady_clock::now() >= *deadline) {
            return false;
        }
        const bool feeding = feed_.queued && feed_.fd.valid();
        if (feeding) {
            // Sits after the outputs, outside the count entries that serve looks at.
            fds[count] = pollfd{feed_.fd.get(), POLLOUT, 0};
        }
        const int ready =
            ::poll(fds.data(), count + (feeding ? 1 : 0), deadline ? poll_timeout(*deadline) : -1);
        if (ready == 0) {
            return false;
        }
        // Retrying recomputes the timeout from the deadline, so signals do not lengthen the wait.
        if (ready < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Any event counts: when the reader is gone, the write fails and closes stdin.
        if (feeding && ready > 0 && fds[count].revents != 0) {
            write_feed();
        }
        serve(fds, polled, count, ready);
    }
}

std::optional<foundation::OwnedHandle> PosixPipeDrain::take_stdout() {
    return take(streams_[0].fd);
}

std::optional<foundation::OwnedHandle> PosixPipeDrain::take_stderr() {
    return take(streams_[1].fd);
}

std::optional<foundation::OwnedHandle> PosixPipeDrain::take_stdin() {
    // After a feed the pipe is handed over still non-blocking, without the unwritten bytes.
    return take(feed_.fd);
}

std::unique_ptr<PipeDrain> make_pipe_drain(foundation::OwnedHandle stdin_pipe,
                                           foundation::OwnedHandle stdout_pipe,
                                           foundation::OwnedHandle stderr_pipe) {
    return std::make_unique<PosixPipeDrain>(std::move(stdin_pipe), std::move(stdout_pipe),
                                            std::move(stderr_pipe));
}

}  // namespace process
