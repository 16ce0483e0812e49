#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace harness {

// One test's place on its thread: makes `stream` what harness::test_output() returns there until
// the scope ends, and keeps the notes harness::add_failure_note() adds meanwhile.
class TestOutputScope {
  public:
    explicit TestOutputScope(std::ostream& stream);
    ~TestOutputScope();
    TestOutputScope(const TestOutputScope&) = delete;
    TestOutputScope& operator=(const TestOutputScope&) = delete;

    // The innermost scope of the calling thread; nullptr outside a test.
    static TestOutputScope* current() noexcept;

    std::ostream& stream() const noexcept { return stream_; }
    const std::vector<std::string>& failure_notes() const noexcept { return failure_notes_; }
    void add_failure_note(std::string note) { failure_notes_.push_back(std::move(note)); }

  private:
    std::ostream& stream_;
    TestOutputScope* previous_;
    std::vector<std::string> failure_notes_;
};

}  // namespace harness
