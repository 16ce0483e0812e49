#include "posix/spawn_standard_streams.hpp"

namespace process {

// macOS has no closefrom action: it closes whatever the actions do not name as inherited.
int inherit_only_standard_streams(posix_spawn_file_actions_t* actions, short& flags) noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        if (const int error = posix_spawn_file_actions_addinherit_np(actions, fd); error != 0) {
            return error;
        }
    }
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
    return 0;
}

}  // namespace process
