#pragma once

#include <streambuf>
#include <string_view>

namespace harness {

// Writes to standard output as one piece, serialized with every other console write. Write
// errors (a closed pipe above all) are ignored: the run goes on and its exit status still counts.
void write_to_console(std::string_view text);

// Writes to standard error the same way.
void write_to_error_console(std::string_view text);

// An unbuffered stream buffer over write_to_console: each write reaches the console at once,
// so several threads may each own a std::ostream over one of these.
class ConsoleStreambuf : public std::streambuf {
  protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
};

}  // namespace harness
