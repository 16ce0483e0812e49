#pragma once

#include <stdexcept>
#include <string>

#include "foundation/system_error.hpp"

namespace skrim {

// Exit codes shared by every command.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// A failure that ends the command: main prints "skrim: <what>" on stderr and exits with the code.
class SkrimError : public std::runtime_error {
  public:
    SkrimError(int exit_code, const std::string& what)
        : std::runtime_error(what), exit_code_(exit_code) {}

    int exit_code() const noexcept { return exit_code_; }

  private:
    int exit_code_;
};

// Wraps the system's error of a call into a failure with exit code 1: "ACTION: CAUSE", the cause
// in the system's words.
[[noreturn]] void throw_system_error(const std::string& action, foundation::ErrorCode error);

}  // namespace skrim
