#include "posix/wait_for_child.hpp"

namespace process {

// POSIX has no descriptor for a child's exit: the waits probe.
foundation::OwnedHandle open_exit_watch(pid_t /*pid*/) {
    return {};
}

}  // namespace process
