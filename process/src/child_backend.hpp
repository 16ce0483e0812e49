#pragma once

// What each platform's backend gives the shared front (command.cpp, child.cpp): a started
// process and the pipes of a child. The backends (posix/ with linux/ or the portable files,
// windows/) define the classes below and the functions at the end; nothing here names a
// platform type.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/owned_handle.hpp"
#include "process/command.hpp"
#include "process/exit_status.hpp"
#include "process/process_id.hpp"

namespace process {

// One started child process. Its child is the first of a group of its own (a POSIX session, a
// Windows job) that takes in whatever it starts, so a forced end reaches them all; one that
// stays in the caller's group (Command::in_caller_group) is ended alone. An exited
// child keeps its process id, and so its group, until it is released (on POSIX it stays a
// zombie until then): what it left in its group can still be ended after its exit was seen.
class OsProcess {
  public:
    OsProcess() = default;
    OsProcess(const OsProcess&) = delete;
    OsProcess& operator=(const OsProcess&) = delete;
    virtual ~OsProcess() = default;

    virtual ProcessId id() const noexcept = 0;
    // Waits until the child has exited, without reaping it: without a deadline for as long as it
    // takes; with one, false while it still runs then (a deadline already passed makes it a
    // probe). Throws SystemError.
    virtual bool wait_for_exit(std::optional<std::chrono::steady_clock::time_point> deadline) = 0;
    // The status of a child that has exited, which stays unreaped until it is released. Throws
    // SystemError.
    virtual ExitStatus exit_status() = 0;
    // Ends the child by force with its group; a child that has exited is no error. Any thread
    // may call it. Throws SystemError.
    virtual void kill() = 0;
    // For a child that has exited: whether something it started is still in its group. On POSIX
    // the child is reaped first, so that only what it left counts; kill then ends that alone.
    // Asked at most once, by the list of running children, which ends the group at once when
    // it holds something and never touches it again. Throws SystemError.
    virtual bool group_outlives_child() = 0;

    // Kept by the list of running children (running_children.hpp) under its lock.
    std::optional<std::chrono::steady_clock::time_point> time_limit_end;
    bool time_limit_reached = false;
    bool listed = false;
    bool exited = false;  // its exit status was taken
    std::atomic<bool> ended_at_time_limit{false};
};

struct DrainedBytes {
    std::string stdout_bytes;
    std::string stderr_bytes;
    int read_error = 0;  // the system's error of the first failed read, 0 when none failed
};

// The pipes of one child, and their one owner: stdout and stderr, read at the same time so a
// child filling one pipe never stalls while the other is read, and stdin, written as the child
// takes the bytes, so a child that answers while it reads never stalls either. An invalid
// handle counts as an ended stream; a read error gives empty bytes for that stream and is
// kept in read_error. Not movable: what it reads into may be in flight.
class PipeDrain {
  public:
    using Stop = std::function<bool(const DrainedBytes&)>;

    PipeDrain() = default;
    PipeDrain(const PipeDrain&) = delete;
    PipeDrain& operator=(const PipeDrain&) = delete;
    virtual ~PipeDrain() = default;

    // Queues `bytes` for stdin: they are written during the reads, then stdin is closed; empty
    // bytes close it at once. A reader that is gone or any other write error just ends the
    // feeding, and SIGPIPE never reaches the process. Dropped when stdin is not open.
    virtual void feed(std::string bytes) = 0;
    // Closes stdin unless bytes are queued for it; those still go in, and it closes after them.
    virtual void end_input() noexcept = 0;
    // Closes stdin now, queued bytes or not.
    virtual void close_input() noexcept = 0;

    // Reads until both output pipes have ended, closing them (true), until `deadline` has passed
    // or until `stop` holds for the bytes read so far (false); without a deadline it never gives
    // up. `stop` is asked before the first read and after each one. A deadline already passed
    // still takes what is ready at once. A feed still open when the outputs end stays open.
    virtual bool read_until(std::optional<std::chrono::steady_clock::time_point> deadline,
                            const Stop& stop = {}) = 0;

    // Gives a pipe up to the caller (what was read from it so far stays); empty when it is
    // closed or was taken.
    virtual std::optional<foundation::OwnedHandle> take_stdout() = 0;
    virtual std::optional<foundation::OwnedHandle> take_stderr() = 0;
    virtual std::optional<foundation::OwnedHandle> take_stdin() = 0;

    const DrainedBytes& bytes() const noexcept { return drained_; }
    DrainedBytes take_bytes() { return std::move(drained_); }

  protected:
    DrainedBytes drained_;
};

struct StartedChild {
    std::unique_ptr<OsProcess> process;
    std::unique_ptr<PipeDrain> pipes;
};

// Starts the command's program with stdout and stderr piped and stdin as asked, the caller's
// environment with the command's changes, the standard streams and nothing else inherited.
// Throws SystemError with the error of the failed start.
StartedChild start_child(const Command& command, StdinMode stdin_mode);

// A drain over pipes the caller hands over (any may be invalid).
std::unique_ptr<PipeDrain> make_pipe_drain(foundation::OwnedHandle stdin_pipe,
                                           foundation::OwnedHandle stdout_pipe,
                                           foundation::OwnedHandle stderr_pipe);

// The error an operation on a moved-from child throws (ECHILD on POSIX).
int no_child_error() noexcept;

}  // namespace process
