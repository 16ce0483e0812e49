#include "invocation_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fake_skrim {

void log_invocation(std::span<const std::string_view> args) {
    const char* path = std::getenv("FAKE_SKRIM_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::string line;
    for (const std::string_view arg : args) {
        line.append(line.empty() ? "" : " ").append(arg);
    }
    if (const char* session = std::getenv("SKRIM_SESSION_ID")) {
        line.append(" SKRIM_SESSION_ID=").append(session);
    }
    line.push_back('\n');
    // One write in append mode, so lines of runs in parallel never mix.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    static_cast<void>(::write(fd, line.data(), line.size()));
    ::close(fd);
}

}  // namespace fake_skrim
