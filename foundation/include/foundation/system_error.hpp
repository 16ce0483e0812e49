#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace foundation {

// Failures that the program finds itself and reports in the system's own words: each is given
// the number the system has for it.
enum class Failure {
    missing,        // ENOENT, ERROR_FILE_NOT_FOUND
    too_large,      // EFBIG, ERROR_FILE_TOO_LARGE
    out_of_memory,  // ENOMEM, ERROR_NOT_ENOUGH_MEMORY
    is_directory,   // EISDIR, ERROR_DIRECTORY_NOT_SUPPORTED
    ended_early,    // a file shorter than its reader knows it to be: EIO, ERROR_HANDLE_EOF
};

// An operating-system error: the system's own number (an errno value on POSIX, a Windows error
// code as GetLastError gives it on Windows), its kind and the system's message.
class ErrorCode {
  public:
    constexpr explicit ErrorCode(int number) noexcept : number_(number) {}

    // The error of the last failed system call (errno, or GetLastError on Windows). Read it at
    // once, before any other call.
    static ErrorCode last() noexcept;
    static ErrorCode of(Failure failure) noexcept;

    constexpr int number() const noexcept { return number_; }
    // Kind name of the error number, such as "NotFound" or "PermissionDenied".
    std::string_view kind() const noexcept;
    // The system's own message, as strerror (or FormatMessage on Windows) gives it.
    std::string message() const;
    // Diagnostic description with number, kind and message, for example:
    // Os { code: 2, kind: NotFound, message: "No such file or directory" }
    std::string description() const;

    constexpr bool operator==(const ErrorCode&) const noexcept = default;

  private:
    int number_;
};

// An error code thrown, by a caller that cannot go on.
class SystemError : public std::exception {
  public:
    explicit SystemError(ErrorCode error);
    explicit SystemError(int code) : SystemError(ErrorCode(code)) {}

    // The error of the last failed system call.
    static SystemError last() { return SystemError(ErrorCode::last()); }

    ErrorCode error() const noexcept { return error_; }
    int code() const noexcept { return error_.number(); }
    std::string_view kind() const noexcept { return error_.kind(); }
    std::string message() const { return error_.message(); }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    ErrorCode error_;
    std::string description_;
};

}  // namespace foundation
