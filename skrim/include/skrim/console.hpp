#pragma once

#include <string>
#include <string_view>

namespace skrim {

// Status tokens, reports and errors: one line on stderr.
void report(std::string_view line);

// Raw bytes on stdout, written through at once (no buffering). False with errno on failure.
bool emit(std::string_view bytes);

// All of stdin as a message body. Throws SkrimError when it cannot be read or exceeds the cap.
std::string read_body_from_stdin();

}  // namespace skrim
