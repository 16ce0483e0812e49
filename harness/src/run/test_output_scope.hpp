#pragma once

#include <ostream>

namespace harness {

// Makes `stream` what harness::test_output() returns on this thread until the scope ends.
class TestOutputScope {
  public:
    explicit TestOutputScope(std::ostream& stream);
    ~TestOutputScope();
    TestOutputScope(const TestOutputScope&) = delete;
    TestOutputScope& operator=(const TestOutputScope&) = delete;

  private:
    std::ostream* previous_;
};

}  // namespace harness
