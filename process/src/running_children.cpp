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

    std::optional<ExitStatus> wait_for_exit_status(OsProcess& process,
                                                   std::optional<Clock::time_point> deadline) {
        if (!process.wait_for_exit(deadline)) {
            return std::nullopt;
        }
        const std::lock_guard lock(mutex_);
        ExitStatus status = process.exit_status();
        process.exited = true;
        return status;
    }

    void unlist(OsProcess& process) noexcept {
        const std::lock_guard lock(mutex_);
        unlist_locked(process);
    }

    void end_every_child() noexcept {
        std::unique_lock lock(mutex_);
        ending_ = true;
        started_.wait(lock, [this] { return starting_ == 0; });
        for (OsProcess* process : std::vector<OsProcess*>(listed_)) {
            if (process->exited) {
                end_what_it_left(*process);
            } else {
                end(*process);
            }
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

    // Under the lock. Ends what an exited child left in its group, then takes it off the list:
    // its group is not touched again, as its id may come to name another once the group is empty.
    void end_what_it_left(OsProcess& process) noexcept {
        bool left = false;
        try {
            left = process.group_outlives_child();
        } catch (const foundation::SystemError&) {  // NOLINT(bugprone-empty-catch)
            // Nothing can be learnt of it: left alone.
        }
        if (left) {
            if (process.time_limit_reached) {
                process.ended_at_time_limit = true;  // before its outputs can end
            }
            end(process);
        }
        unlist_locked(process);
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
                if (process->time_limit_end && !process->time_limit_reached &&
                    (first == nullptr || *process->time_limit_end < *first->time_limit_end)) {
                    first = process;
                }
            }
            if (first == nullptr) {
                watchdog_wake_.wait(lock);
            } else if (Clock::now() >= *first->time_limit_end) {
                first->time_limit_reached = true;
                if (first->exited) {
                    // Its owner has seen it exit; a process it started may still hold its
                    // outputs, and that one is still going.
                    end_what_it_left(*first);
                } else {
                    first->ended_at_time_limit = true;
                    end(*first);
                }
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

std::optional<ExitStatus> wait_for_exit_status(OsProcess& process,
                                               std::optional<Clock::time_point> deadline) {
    return running_children().wait_for_exit_status(process, deadline);
}

void unlist(OsProcess& process) noexcept {
    running_children().unlist(process);
}

void end_every_child() noexcept {
    running_children().end_every_child();
}

}  // namespace process
