#pragma once

#include <string>

#include "foundation/owned_handle.hpp"
#include "harness/error_or.hpp"
#include "run/completed_test.hpp"

namespace harness {

// The --logfile record: one line per result, "ok NAME", "failed NAME" or "ignored NAME".
class ResultLog {
  public:
    ResultLog() = default;
    ResultLog(const ResultLog&) = delete;
    ResultLog& operator=(const ResultLog&) = delete;
    ~ResultLog() = default;

    // Creates or empties the file; the error says why it cannot.
    ErrorOr<void> open(const std::string& path);
    void record(const CompletedTest& result);

  private:
    foundation::OwnedHandle file_;
};

}  // namespace harness
