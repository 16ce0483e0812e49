#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process/child.hpp"

namespace skrim_test {

// How to start one child: arguments after the program, environment changes for the child only,
// and stdin bytes (the child reads end of file after them).
struct Invocation {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> set_env;
    std::vector<std::string> unset_env;
    std::string stdin_bytes;
};

struct Finished {
    int exit_code = -1;  // -1 when the child ended by a signal
    bool timed_out = false;
    std::string out;
    std::string err;
};

// A started child whose stdout and stderr are read into memory while its stdin is fed, as the
// process layer does it. Destroying a child that still runs kills and reaps it, so no test
// leaves processes behind.
class ChildProcess {
  public:
    explicit ChildProcess(const Invocation& invocation);
    ChildProcess(ChildProcess&& other) noexcept = default;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return child_.pid(); }

    // Feeds stdin and reads output for up to `duration`; returns early once both outputs ended.
    void pump_for(std::chrono::milliseconds duration);
    // Pumps until stderr holds `text` or `timeout` passed; true when found.
    bool wait_for_err(const std::string& text, std::chrono::milliseconds timeout);
    // Pumps until stdout holds `text` or `timeout` passed; true when found.
    bool wait_for_out(const std::string& text, std::chrono::milliseconds timeout);
    // The exit code once the child has exited (-1 for a signal), without blocking.
    std::optional<int> try_exit();
    // Pumps to the end of both outputs and reaps the child; kills it first once `timeout` passed.
    Finished finish(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // Closes the read end of the child's stdout: its next write there fails with EPIPE.
    void close_stdout_reader();

    const std::string& out() const { return child_.stdout_so_far(); }
    const std::string& err() const { return child_.stderr_so_far(); }

  private:
    process::Child child_;
};

// Starts the child and finishes it.
Finished run(const Invocation& invocation,
             std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace skrim_test
