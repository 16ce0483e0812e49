#include "running_children.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/system_error.hpp"

namespace process {
namespace {

using Clock = std::chrono::steady_clock;

class RunningChildren {
  public:
    StartedChild start(const Command& command, StdinMode stdin_mode,
                       std::optional<std::chrono::milliseconds> time_limit) {
        {
            std::unique_lock lock(mutex_);
            // Never woken: the program ends without this start.
            never_.wait(lock, [this] { return !ending_; });
            ++starting_;
        }
        StartedChild started;
        try {
            started = start_child(command, stdin_mode);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            --starting_;
            started_.notify_all();
            throw;
        }
        const std::lock_guard lock(mutex_);
        OsProcess& process = *started.process;
        if (time_limit) {
            process.time_limit_end = Clock::now() + *time_limit;
            start_watchdog();
            watchdog_wake_.notify_one();
        }
        process.listed = true;
        listed_.push_back(&process);
        --starting_;
        started_.notify_all();
        return started;
    }

    std::optional<ExitStatus> wait_and_unlist(OsProcess& process,
                                              std::optional<Clock::time_point> deadline) {
        if (!process.wait_for_exit(deadline)) {
            return std::nullopt;
        }
        const std::lock_guard lock(mutex_);
        unlist_locked(process);
        return process.reap();
    }

    void unlist(OsProcess& process) noexcept {
        const std::lock_guard lock(mutex_);
        unlist_locked(process);
    }

    void end_every_child() noexcept {
        std::unique_lock lock(mutex_);
        ending_ = true;
        started_.wait(lock, [this] { return starting_ == 0; });
        for (OsProcess* process : listed_) {
            end(*process);
        }
    }

  private:
    // Under the lock.
    void unlist_locked(OsProcess& process) noexcept {
        if (process.listed) {
            listed_.erase(std::find(listed_.begin(), listed_.end(), &process));
            process.listed = false;
        }
    }

    static void end(OsProcess& process) noexcept {
        try {
            process.kill();
        } catch (const foundation::SystemError&) {  // NOLINT(bugprone-empty-catch)
            // Nothing more can be done from here; its owner's wait tells what became of it.
        }
    }

    // Under the lock. The thread outlives every child: the list is never destroyed.
    void start_watchdog() {
        if (!watchdog_started_) {
            std::thread([this] { watch_time_limits(); }).detach();
            watchdog_started_ = true;
        }
    }

    void watch_time_limits() {
        std::unique_lock lock(mutex_);
        for (;;) {
            OsProcess* first = nullptr;
            for (OsProcess* process : listed_) {
                if (process->time_limit_end && !process->ended_at_time_limit &&
                    (first == nullptr || *process->time_limit_end < *first->time_limit_end)) {
                    first = process;
                }
            }
            if (first == nullptr) {
                watchdog_wake_.wait(lock);
            } else if (Clock::now() >= *first->time_limit_end) {
                first->ended_at_time_limit = true;
                end(*first);
            } else {
                // A copy: the child may be reaped and released while this waits.
                const Clock::time_point wake = *first->time_limit_end;
                watchdog_wake_.wait_until(lock, wake);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable started_;        // a start in progress has ended
    std::condition_variable never_;          // holds the starts after end_every_child
    std::condition_variable watchdog_wake_;  // a child with a time limit was listed
    std::vector<OsProcess*> listed_;
    std::size_t starting_ = 0;
    bool ending_ = false;
    bool watchdog_started_ = false;
};

RunningChildren& running_children() {
    // Never destroyed: the watchdog and an interrupt may use it until the process ends.
    static auto* const children = new RunningChildren;
    return *children;
}

}  // namespace

StartedChild start_listed_child(const Command& command, StdinMode stdin_mode,
                                std::optional<std::chrono::milliseconds> time_limit) {
    return running_children().start(command, stdin_mode, time_limit);
}

std::optional<ExitStatus> wait_and_unlist(OsProcess& process,
                                          std::optional<Clock::time_point> deadline) {
    return running_children().wait_and_unlist(process, deadline);
}

void unlist(OsProcess& process) noexcept {
    running_children().unlist(process);
}

void end_every_child() noexcept {
    running_children().end_every_child();
}

}  // namespace process
