/*
 * Builds the whole log line in memory and hands it over in a single append_to_file call, since
 * pieces written separately could mix with the lines of runs in parallel.
 */
#include "invocation_log.hpp"

#include <cstdlib>
#include <string>

#include "os_calls.hpp"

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
    append_to_file(path, line);
}

}  // namespace fake_skrim
