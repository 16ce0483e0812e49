/*
 * Reads the link naming this process's pid namespace once and keeps the answer, even a failed one.
 */
#include <unistd.h>

#include "skrim/os/processes.hpp"

namespace skrim {

const std::optional<std::string>& own_pid_namespace() {
    static const std::optional<std::string> name = []() -> std::optional<std::string> {
        char target[128];
        ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof target);
        // A result that fills the buffer may be cut short, so it is refused.
        if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
            return std::string(target, static_cast<std::size_t>(length));
        }
        return std::nullopt;
    }();
    return name;
}

}  // namespace skrim
