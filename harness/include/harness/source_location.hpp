/*
 * Gives the harness one SourceLocation type: the standard library's where it exists, else a small
 * class built on compiler builtins.
 */
#pragma once

#include <version>

#if __cpp_lib_source_location
#include <source_location>
#endif

namespace harness {

#if __cpp_lib_source_location
using SourceLocation = std::source_location;
#else
// clang 14 with libstdc++ 12 has no std::source_location; this stand-in offers the same members.
class SourceLocation {
  public:
    // Default arguments are evaluated at the call, so the builtins give the caller's position.
    // When current() is itself a default argument, as in fail(), that is the place where fail() is
    // called.
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE(),
                                            unsigned column = __builtin_COLUMN()) noexcept {
        SourceLocation location;
        location.file_ = file;
        location.line_ = line;
        location.column_ = column;
        return location;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

  private:
    const char* file_ = "";
    unsigned line_ = 0;
    unsigned column_ = 0;
};
#endif

}  // namespace harness
