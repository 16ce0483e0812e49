#pragma once

#include <streambuf>
#include <string_view>

namespace harness {

// Writes to the process's standard output as one piece, serialized with every other write of
// these functions. Write errors (a closed pipe above all) are ignored: the run goes on and its
// exit status still counts.
void write_to_stdout(std::string_view text);

// Writes to standard error the same way.
void write_to_stderr(std::string_view text);

// Drops every later write of the functions above: the program is ending on an interrupt, and
// a report cut short must not go on meanwhile. A write already under way is finished.
void stop_standard_streams() noexcept;

// An unbuffered stream buffer over write_to_stdout: each write reaches standard output at once,
// so several threads may each own a std::ostream over one of these.
class StdoutStreambuf : public std::streambuf {
  protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
};

}  // namespace harness
