#include "report/result_log.hpp"

#include "foundation/files.hpp"
#include "foundation/system_error.hpp"
#include "foundation/write_all.hpp"

namespace harness {

ErrorOr<void> ResultLog::open(const std::string& path) {
    // Close-on-exec: tests start child processes while the log is open.
    try {
        file_ = foundation::create_file(path);
    } catch (const foundation::SystemError& error) {
        return Error{"cannot open the log file " + path + ": " + error.message()};
    }
    return {};
}

// Not const: it changes the log, though none of the members that stand for it.
// NOLINTNEXTLINE(readability-make-member-function-const)
void ResultLog::record(const CompletedTest& result) {
    if (!file_.valid()) {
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
    // A log that cannot be written must not end the run.
    static_cast<void>(foundation::write_all(file_.get(), line));
}

}  // namespace harness
