/*
 * Reads a child's stdout and stderr and feeds its stdin on one thread, using overlapped transfers.
 * read_until drives it in rounds: start_transfers begins a read or write on each idle pipe,
 * finish_transfers collects what has ended, and a wait on the events follows when nothing can
 * start at once. Each pipe has at most one transfer in flight, and its in_flight flag tells
 * whether the system may still use the buffer and the OVERLAPPED. A pipe is therefore closed or
 * handed over only after its transfer has ended or been cancelled and waited for. Output and the
 * first read error gather in drained_.
 */
#include "windows/drain_pipes.hpp"

#include "foundation/deadline.hpp"

namespace process {
namespace {

using Transfer = WindowsPipeDrain::Transfer;

// Manual reset, because an auto-reset event would be cleared by the wait in read_until, and a
// later blocking GetOverlappedResult on the same transfer could then hang.
foundation::OwnedHandle manual_reset_event() {
    return foundation::OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

std::optional<foundation::OwnedHandle> take(foundation::OwnedHandle& pipe) {
    if (!pipe.valid()) {
        return std::nullopt;
    }
    return std::move(pipe);
}

// The end of a pipe: its other end is closed (or is being closed).
bool is_end(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

// The result of a transfer that was started: true with the bytes moved once it has ended,
// false while it is still in flight (with `wait` false) or when it failed (`error` set).
bool result_of(Transfer& transfer, bool wait, DWORD& moved, DWORD& error) {
    // A false result has two meanings, told apart by in_flight: still set means the transfer is
    // running, cleared means it failed. ERROR_IO_INCOMPLETE is the one error that leaves it set.
    moved = 0;
    error = ERROR_SUCCESS;
    if (GetOverlappedResult(transfer.pipe.get(), &transfer.overlapped, &moved,
                            wait ? TRUE : FALSE)) {
        transfer.in_flight = false;
        return true;
    }
    error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE) {
        return false;
    }
    transfer.in_flight = false;
    return false;
}

DWORD wait_milliseconds(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!deadline) {
        return INFINITE;
    }
    const auto left = foundation::time_left(*deadline).count();
    // The cap keeps a very distant deadline from turning into INFINITE or wrapping to a short wait
    // when narrowed to a DWORD.
    return static_cast<DWORD>(std::min<decltype(left)>(left, INFINITE - 1));
}

}  // namespace

// Each stream points into this object's own drained_, so a memberwise copy or move would leave it
// appending to the old object.
WindowsPipeDrain::WindowsPipeDrain(foundation::OwnedHandle stdin_pipe,
                                   foundation::OwnedHandle stdout_pipe,
                                   foundation::OwnedHandle stderr_pipe)
    : streams_{
          Stream{Transfer{std::move(stdout_pipe), manual_reset_event()}, &drained_.stdout_bytes},
          Stream{Transfer{std::move(stderr_pipe), manual_reset_event()}, &drained_.stderr_bytes}} {
    feed_.transfer.pipe = std::move(stdin_pipe);
    feed_.transfer.event = manual_reset_event();
}

// The system may still write into the buffers of transfers in flight, so these must end before the
// members are destroyed.
WindowsPipeDrain::~WindowsPipeDrain() {
    for (Stream& stream : streams_) {
        cancel(stream);
    }
    cancel_feed();
}

// Output read so far is dropped, so a failed stream never passes for a complete short one. When
// both streams fail, the first error is kept.
void WindowsPipeDrain::fail(Stream& stream, DWORD error) {
    stream.bytes->clear();
    stream.transfer.pipe.close();
    if (drained_.read_error == 0) {
        drained_.read_error = static_cast<int>(error);
    }
}

// Call it with no write in flight, since replacing the bytes would take away the buffer that write
// reads from. Empty input closes the pipe at once, giving the child its end of input.
void WindowsPipeDrain::feed(std::string bytes) {
    if (!feed_.transfer.pipe.valid()) {
        return;
    }
    feed_.bytes = std::move(bytes);
    feed_.written = 0;
    feed_.queued = true;
    if (feed_.bytes.empty()) {
        close_input();
    }
}

void WindowsPipeDrain::end_input() noexcept {
    // With bytes queued nothing is done here: finish_write closes the pipe after the last of them.
    if (!feed_.queued) {
        close_input();
    }
}

void WindowsPipeDrain::close_input() noexcept {
    cancel_feed();
    feed_.transfer.pipe.close();
}

void WindowsPipeDrain::cancel_feed() noexcept {
    Transfer& transfer = feed_.transfer;
    if (transfer.in_flight) {
        CancelIoEx(transfer.pipe.get(), &transfer.overlapped);
        DWORD moved = 0;
        DWORD error = 0;
        // CancelIoEx only requests the cancel; this blocks until the system has let go of the
        // bytes and the OVERLAPPED. The count moved is discarded.
        result_of(transfer, true, moved, error);
    }
}

void WindowsPipeDrain::cancel(Stream& stream) {
    Transfer& transfer = stream.transfer;
    if (!transfer.in_flight) {
        return;
    }
    CancelIoEx(transfer.pipe.get(), &transfer.overlapped);
    // Waits out the cancel and still appends the data if the read had completed before it.
    finish_read(stream, true);
}

void WindowsPipeDrain::start_transfers() {
    for (Stream& stream : streams_) {
        Transfer& transfer = stream.transfer;
        if (!transfer.pipe.valid() || transfer.in_flight) {
            continue;
        }
        transfer.overlapped = OVERLAPPED{};
        transfer.overlapped.hEvent = transfer.event.get();
        // Started or done at once, the end is taken from the overlapped result: the event is
        // set either way.
        if (ReadFile(transfer.pipe.get(), stream.buffer.data(),
                     static_cast<DWORD>(stream.buffer.size()), nullptr, &transfer.overlapped) ||
            GetLastError() == ERROR_IO_PENDING) {
            // Set even when the read completed at once, so finish_read is the one place that
            // collects bytes.
            transfer.in_flight = true;
        } else if (is_end(GetLastError())) {
            transfer.pipe.close();
        } else {
            fail(stream, GetLastError());
        }
    }
    Transfer& transfer = feed_.transfer;
    if (feed_.queued && transfer.pipe.valid() && !transfer.in_flight) {
        // A piece at a time, so a child that stops reading leaves only that piece unwritten.
        constexpr std::size_t piece = 65536;
        // For 150000 bytes the pieces are 65536, 65536 and 18928, if each is written in full.
        const std::size_t size = std::min(piece, feed_.bytes.size() - feed_.written);
        transfer.overlapped = OVERLAPPED{};
        transfer.overlapped.hEvent = transfer.event.get();
        if (WriteFile(transfer.pipe.get(), feed_.bytes.data() + feed_.written,
                      static_cast<DWORD>(size), nullptr, &transfer.overlapped) ||
            GetLastError() == ERROR_IO_PENDING) {
            transfer.in_flight = true;
        } else {
            transfer.pipe.close();  // a child that stopped reading just ends the feeding
        }
    }
}

void WindowsPipeDrain::finish_read(Stream& stream, bool wait) {
    DWORD moved = 0;
    DWORD error = 0;
    Transfer& transfer = stream.transfer;
    if (result_of(transfer, wait, moved, error)) {
        stream.bytes->append(stream.buffer.data(), moved);
    } else if (transfer.in_flight) {
        return;
    } else if (is_end(error)) {
        // End of output is no error: the bytes stay and the closed pipe marks the stream as done.
        // An aborted read falls through both branches and leaves the pipe open, so that
        // take_stdout or take_stderr can still hand it over.
        transfer.pipe.close();
    } else if (error != ERROR_OPERATION_ABORTED) {
        fail(stream, error);
    }
}

void WindowsPipeDrain::finish_write(bool wait) {
    DWORD moved = 0;
    DWORD error = 0;
    Transfer& transfer = feed_.transfer;
    if (result_of(transfer, wait, moved, error)) {
        // Advances by what was really written, so the next piece starts right after it.
        feed_.written += moved;
        if (feed_.written == feed_.bytes.size()) {
            transfer.pipe.close();
        }
    } else if (!transfer.in_flight) {
        // A failed write ends the feeding without touching read_error.
        transfer.pipe.close();
    }
}

void WindowsPipeDrain::finish_transfers(bool wait) {
    for (Stream& stream : streams_) {
        if (stream.transfer.in_flight) {
            finish_read(stream, wait);
        }
    }
    if (feed_.transfer.in_flight) {
        finish_write(wait);
    }
}

// Returns true once both outputs have closed, and false on a stop, a passed deadline or a
// timed-out wait. After false, reads stay in flight and a later call carries on with them. Even
// with a deadline already past, one round collects what is ready.
bool WindowsPipeDrain::read_until(std::optional<std::chrono::steady_clock::time_point> deadline,
                                  const Stop& stop) {
    for (bool first_round = true;; first_round = false) {
        start_transfers();
        finish_transfers(false);
        // Stdin is left out: unwritten input does not keep the loop going once both outputs have
        // ended.
        const bool open = streams_[0].transfer.pipe.valid() || streams_[1].transfer.pipe.valid();
        if (!open) {
            return true;
        }
        if (stop && stop(drained_)) {
            return false;
        }
        // Checked between rounds too, so a writer that never pauses cannot hold us past it.
        if (!first_round && deadline && std::chrono::steady_clock::now() >= *deadline) {
            return false;
        }
        std::array<HANDLE, 3> events{};
        DWORD count = 0;
        bool ready = false;
        for (Transfer* transfer : {&streams_[0].transfer, &streams_[1].transfer, &feed_.transfer}) {
            if (transfer->in_flight) {
                // Only transfers in flight are waited for; the event of an idle pipe would say
                // nothing new.
                events[count++] = transfer->event.get();
            } else if (transfer->pipe.valid() && transfer != &feed_.transfer) {
                ready = true;  // read at once: start the next one without waiting
            } else if (transfer == &feed_.transfer && transfer->pipe.valid() && feed_.queued) {
                ready = true;  // a piece written at once: the next one starts without waiting
            }
        }
        if (ready || count == 0) {
            continue;
        }
        const DWORD waited =
            WaitForMultipleObjects(count, events.data(), FALSE, wait_milliseconds(deadline));
        if (waited == WAIT_TIMEOUT) {
            return false;
        }
        if (waited == WAIT_FAILED) {
            // Saved before the cancels can overwrite it. Failing every open stream closes its
            // pipe, so the next round returns true with read_error set instead of repeating the
            // failing wait.
            const DWORD error = GetLastError();
            for (Stream& stream : streams_) {
                cancel(stream);
                if (stream.transfer.pipe.valid()) {
                    fail(stream, error);
                }
            }
        }
    }
}

std::optional<foundation::OwnedHandle> WindowsPipeDrain::take_stdout() {
    // The read must end before the handle leaves, or it could take bytes meant for the new owner.
    // What it already read stays in drained_, and a pipe that has closed gives nullopt.
    cancel(streams_[0]);
    return take(streams_[0].transfer.pipe);
}

std::optional<foundation::OwnedHandle> WindowsPipeDrain::take_stderr() {
    cancel(streams_[1]);
    return take(streams_[1].transfer.pipe);
}

std::optional<foundation::OwnedHandle> WindowsPipeDrain::take_stdin() {
    // Stops the piece being written; queued bytes that were not yet written are not sent.
    cancel_feed();
    return take(feed_.transfer.pipe);
}

std::unique_ptr<PipeDrain> make_pipe_drain(foundation::OwnedHandle stdin_pipe,
                                           foundation::OwnedHandle stdout_pipe,
                                           foundation::OwnedHandle stderr_pipe) {
    return std::make_unique<WindowsPipeDrain>(std::move(stdin_pipe), std::move(stdout_pipe),
                                              std::move(stderr_pipe));
}

}  // namespace process
