#include "skrim/os/processes.hpp"

namespace skrim {

const std::optional<std::string>& own_pid_namespace() {
    static const std::optional<std::string> none;  // no namespaces to tell apart
    return none;
}

}  // namespace skrim
