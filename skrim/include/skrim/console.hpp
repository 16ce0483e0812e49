#pragma once

#include <string>
#include <string_view>

#include "skrim/message_body.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// Status tokens, reports and errors: one line on stderr.
void report(std::string_view line);

// Raw bytes on stdout, written through at once (no buffering).
Result<void> emit(std::string_view bytes);

// All of stdin as a message body; a long one lies in a temporary file in `spill_dir` (see
// MessageBody). Throws SkrimError when it cannot be read or exceeds the cap.
MessageBody read_body_from_stdin(const TrustedDir& spill_dir);

}  // namespace skrim
