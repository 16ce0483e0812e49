#include "posix/spawn_standard_streams.hpp"

namespace process {

// Every descriptor of ours is close-on-exec; this also keeps out any that some other code
// opened without the flag.
int inherit_only_standard_streams(posix_spawn_file_actions_t* actions, short& /*flags*/) noexcept {
    return posix_spawn_file_actions_addclosefrom_np(actions, 3);
}

}  // namespace process
