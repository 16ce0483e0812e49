#pragma once

namespace skrim {

// A failed call of the operating-system layer leaves the system's own error number (errno on
// POSIX), read with last_error(); calls that clean up after a failure answer with it instead
// (0, or the number). The spool's logic tells numbers apart only through the kinds below.

// The error of the last failed call; read it at once, before any other call.
int last_error() noexcept;
void set_last_error(int error) noexcept;

// Nothing is at the name.
bool is_missing(int error) noexcept;
// The target name is taken (a file, or a directory that is not empty).
bool is_taken(int error) noexcept;
// The last component is a symbolic link, which was not followed.
bool is_link_refusal(int error) noexcept;

// Failures the logic reports with the system's own words.
enum class Failure { missing, too_large, out_of_memory, is_directory };
int error_number(Failure failure) noexcept;

}  // namespace skrim
