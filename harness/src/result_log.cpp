#include "result_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "error_text.hpp"

namespace harness {

ResultLog::~ResultLog() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::optional<std::string> ResultLog::open(const std::string& path) {
    // Close-on-exec: tests start child processes while the log is open.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        return "cannot open the log file " + path + ": " + error_text(errno);
    }
    return std::nullopt;
}

// Not const: it changes the log, though none of the members that stand for it.
// NOLINTNEXTLINE(readability-make-member-function-const)
void ResultLog::record(const CompletedTest& result) {
    if (descriptor_ < 0) {
        return;
    }
    std::string line;
    switch (result.outcome) {
        case TestOutcome::passed:
            line = "ok ";
            break;
        case TestOutcome::failed:
        case TestOutcome::failed_with_message:
        case TestOutcome::failed_time_limit:
            line = "failed ";
            break;
        case TestOutcome::ignored:
            line = "ignored ";
            break;
        case TestOutcome::benchmarked:
            line = "bench ";
            break;
    }
    line += result.entry.name;
    line += '\n';
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor_, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // a log that cannot be written must not end the run
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace harness
