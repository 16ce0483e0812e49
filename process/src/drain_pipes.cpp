/*
 * Collects what a child writes to its two output pipes until both have ended, waiting on both with
 * one poll so neither fills up while the other is read. Each round lists the streams still open,
 * waits without a time limit and reads once from those poll reports. A stream leaves the rounds
 * when its descriptor is closed, at its end or on an error.
 */
#include "drain_pipes.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace process {
namespace {

struct Stream {
    foundation::FileDescriptor fd;
    std::string* bytes;
};

// Drops what was read so far, so a failed stream yields empty bytes and not a part.
void fail(Stream& stream) {
    stream.bytes->clear();
    stream.fd.close();
}

// Reads what is available; closes the stream at its end or on an error.
void read_available(Stream& stream) {
    std::array<char, 65536> buffer;
    ssize_t count = ::read(stream.fd.get(), buffer.data(), buffer.size());
    if (count > 0) {
        stream.bytes->append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count == 0) {
        stream.fd.close();
    } else if (errno != EINTR && errno != EAGAIN) {
        fail(stream);
    }
}

}  // namespace

DrainedBytes drain_pipes(foundation::FileDescriptor stdout_pipe,
                         foundation::FileDescriptor stderr_pipe) {
    DrainedBytes drained;
    std::array<Stream, 2> streams{Stream{std::move(stdout_pipe), &drained.stdout_bytes},
                                  Stream{std::move(stderr_pipe), &drained.stderr_bytes}};
    for (;;) {
        std::array<pollfd, 2> fds{};
        std::array<Stream*, 2> polled{};
        nfds_t count = 0;
        for (Stream& stream : streams) {
            if (stream.fd.valid()) {
                fds[count] = pollfd{stream.fd.get(), POLLIN, 0};
                polled[count] = &stream;
                ++count;
            }
        }
        if (count == 0) {
            return drained;
        }
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            for (nfds_t i = 0; i < count; ++i) {
                fail(*polled[i]);
            }
            // Every open stream was just closed, so the next round finds none and returns.
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if ((fds[i].revents & POLLNVAL) != 0) {
                fail(*polled[i]);
            } else if (fds[i].revents != 0) {
                // A hang-up without POLLIN comes here too: the read takes what is left or finds
                // the end.
                read_available(*polled[i]);
            }
        }
    }
}

}  // namespace process
