#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace foundation {

// An operating-system error with its number, its kind and the system's message. The number is
// the system's own: an errno value on POSIX, a Windows error code (GetLastError) on Windows.
class SystemError : public std::exception {
  public:
    explicit SystemError(int code);

    // The error of the last failed system call (errno, or GetLastError on Windows).
    static SystemError last();

    int code() const noexcept { return code_; }
    // Kind name of the error number, such as "NotFound" or "PermissionDenied".
    std::string_view kind() const noexcept;
    // The system's own message, as strerror (or FormatMessage on Windows) gives it.
    std::string message() const;
    // Diagnostic description with code, kind and message, for example:
    // Os { code: 2, kind: NotFound, message: "No such file or directory" }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    int code_;
    std::string description_;
};

}  // namespace foundation
