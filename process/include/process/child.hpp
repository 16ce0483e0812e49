#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/owned_handle.hpp"
#include "process/exit_status.hpp"
#include "process/output.hpp"
#include "process/process_id.hpp"

namespace process {

class OsProcess;
class PipeDrain;

// How a wait with a deadline ended: `timed_out` when the child was still running at the
// deadline, so it was ended by force and reaped.
struct TimedOutput {
    Output output;
    bool timed_out = false;
};

// A started child process with piped stdout and stderr, made by Command::spawn.
//
// Its owner going away ends it: releasing a child that has not been reaped ends it by force
// (kill), with its descendants, reaps it and closes its pipes. So no child outlives the test
// that started it.
//
// A child leads a group of its own that takes in whatever it starts: on POSIX a session (so a
// process group), on Windows a job. Ending by force ends the group: SIGKILL to the process group
// on POSIX (what left the group is beyond reach); on Windows the job is ended, with exit code 1.
// A child started in the caller's group (Command::in_caller_group) is ended alone.
class Child {
  public:
    // What the outputs hold so far: asked while they are read, it ends the reading by holding.
    using OutputCheck =
        std::function<bool(const std::string& stdout_bytes, const std::string& stderr_bytes)>;

    // The same child, its outputs read from these pipes instead of its own (which are closed):
    // how a test gives a child an output that cannot be read.
    Child(Child&& running, foundation::OwnedHandle stdout_pipe,
          foundation::OwnedHandle stderr_pipe);
    // A moved-from child holds no process: its operations throw instead of touching another.
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // 0 for a moved-from child.
    ProcessId pid() const noexcept;
    // Whether it was ended by force for running past the time limit of its Command, or, when it
    // had exited by then, whether what it started and left in its group was (a process holding
    // its outputs, say). Its owner may have seen the exit already: the limit holds until the
    // owner lets go of it.
    bool ended_at_time_limit() const noexcept;

    // Closes a piped stdin, reads stdout and stderr to their ends at the same time, then waits
    // for the exit. Throws SystemError when reading a pipe fails (before waiting; the child is
    // then left running) or when waiting fails.
    Output wait_with_output();
    // Closes a piped stdin, then blocks until the child has exited. Throws SystemError.
    ExitStatus wait();
    // Non-blocking exit probe: the status once exited, empty while running. Throws SystemError.
    std::optional<ExitStatus> try_wait();
    // Forced termination (see above); a child already reaped is left alone. Throws SystemError.
    void kill();

    // Ends it by force, then reaps it; a child already reaped keeps the status it had. Throws
    // SystemError.
    ExitStatus kill_and_wait();
    // As wait_with_output, but a child whose outputs have not ended or that has not exited by
    // the deadline is ended by force and reaped; the output then is what it wrote until it died.
    TimedOutput wait_with_output_or_kill(std::chrono::milliseconds timeout);

    // Queues `bytes` for a piped stdin: they are written as the child takes them while its
    // outputs are read (the reads below and the waits that collect output), and stdin is closed
    // after them; empty bytes close it at once. A child that stops reading just ends the
    // feeding, without SIGPIPE. Dropped when stdin is not piped or was taken.
    void feed_stdin(std::string bytes);

    // Reading while the child runs. What is read stays with the child, shown by stdout_so_far
    // and stderr_so_far, and the waits that collect output hand it over with the rest. A read
    // error ends that stream and drops its bytes.
    //
    // Reads until both outputs have ended (true), `deadline` has passed or `check` holds
    // (false). `check` is asked before the first read and after each one, so it also sees the
    // output as it arrives. A deadline already passed still takes what is ready at once.
    bool read_output_until(std::chrono::steady_clock::time_point deadline,
                           const OutputCheck& check = {});
    // Reads until stderr holds `text` (true), or until `deadline` has passed or both outputs
    // have ended without it (false).
    bool read_until_stderr_contains(std::string_view text,
                                    std::chrono::steady_clock::time_point deadline);
    const std::string& stdout_so_far() const noexcept;
    const std::string& stderr_so_far() const noexcept;

    // Moves the read end of the stdout pipe to the caller, even while it is being read; empty
    // when already taken. Dropping the result closes it: the child's next write there fails.
    // On Windows it is an overlapped handle, which foundation::read_all reads.
    std::optional<foundation::OwnedHandle> take_stdout();
    std::optional<foundation::OwnedHandle> take_stderr();
    std::optional<foundation::OwnedHandle> take_stdin();

  private:
    friend class Command;
    Child(std::unique_ptr<OsProcess> process, std::unique_ptr<PipeDrain> pipes) noexcept;

    std::optional<ExitStatus> wait_until(std::chrono::steady_clock::time_point deadline);
    // The process; throws SystemError for a moved-from child.
    OsProcess& process() const;
    // The child's pipes; a moved-from child gets closed ones.
    PipeDrain& pipes();
    void close_stdin() noexcept;
    // The release policy above.
    void end_if_running() noexcept;

    std::unique_ptr<OsProcess> process_;  // empty once moved from
    std::optional<ExitStatus> status_;    // set once the child is reaped
    std::unique_ptr<PipeDrain> pipes_;    // the one owner of the three pipes
};

// For a program that is ending on an interrupt: ends every child started through Command and
// not yet reaped, with its group, and holds every later start for good. Any thread may call it.
void end_every_child() noexcept;

}  // namespace process
