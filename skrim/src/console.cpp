/*
 * Carries the commands' text to and from the standard streams: status lines to stderr, bodies to
 * stdout, and a message body from stdin. A failed report is dropped, a failed emit is returned for
 * the caller to handle, and a failed read is thrown.
 */
#include "skrim/console.hpp"

#include <utility>

#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/message_file.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

void report(std::string_view line) {
    // Copied so that the line and its newline are handed over in one buffer.
    std::string text(line);
    text.push_back('\n');
    // A report that cannot be written has nowhere else to go.
    static_cast<void>(foundation::write_all(standard_error(), text));
}

Result<void> emit(std::string_view bytes) {
    return foundation::write_all(standard_output(), bytes);
}

MessageBody read_body_from_stdin(const TrustedDir& spill_dir) {
    Result<MessageBody> body = MessageBody::read_from(standard_input(), spill_dir);
    if (!body) {
        // Told apart from other read errors because the sender can act on it by shortening the
        // message.
        if (body.error() == ErrorCode::of(Failure::too_large)) {
            throw SkrimError(exit_failure, "the message is larger than the limit of 64 MiB");
        }
        throw_system_error("cannot read the message from stdin", body.error());
    }
    return std::move(*body);
}

}  // namespace skrim
