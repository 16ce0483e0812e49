#pragma once

#include <string>
#include <string_view>

#include "skrim/message_body.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// Status tokens, reports and errors: one line on stderr.
void report(std::string_view line);

// Outside bytes as printable ASCII for a report: a control byte or one above 0x7e becomes \xNN,
// so what anyone typed or wrote into a file can never start a line of its own (a forged
// ACTIVE:, say) nor drive the terminal.
std::string printable_ascii(std::string_view bytes);

// Raw bytes on stdout, written through at once (no buffering).
Result<void> emit(std::string_view bytes);

// All of stdin as a message body; a long one lies in a temporary file in `spill_dir` (see
// MessageBody). Throws SkrimError when it cannot be read or exceeds the cap.
MessageBody read_body_from_stdin(const TrustedDir& spill_dir);

}  // namespace skrim
