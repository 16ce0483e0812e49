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

// An unbuffered stream buffer over write_to_stdout: each write reaches standard output at once,
// so several threads may each own a std::ostream over one of these.
class StdoutStreambuf : public std::streambuf {
  protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
};

}  // namespace harness
