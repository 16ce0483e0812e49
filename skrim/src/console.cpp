#include "skrim/console.hpp"

#include <unistd.h>

#include <cerrno>

#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/message_file.hpp"
#include "skrim/posix_file.hpp"

namespace skrim {

void report(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    foundation::write_all(STDERR_FILENO, text);
}

bool emit(std::string_view bytes) {
    return foundation::write_all(STDOUT_FILENO, bytes);
}

std::string read_body_from_stdin() {
    std::string body;
    if (!read_to_end(STDIN_FILENO, body, kMaxBodySize)) {
        if (errno == EFBIG) {
            throw SkrimError(kExitFailure, "the message is larger than the limit of 64 MiB");
        }
        throw_system_error("cannot read the message from stdin", errno);
    }
    return body;
}

}  // namespace skrim
