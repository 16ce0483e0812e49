#pragma once

#include "foundation/owned_handle.hpp"

namespace process {

// A new pipe whose both ends are close-on-exec (on Windows: not inheritable).
struct Pipe {
    foundation::OwnedHandle read_end;
    foundation::OwnedHandle write_end;
};
Pipe make_pipe();  // throws foundation::SystemError

}  // namespace process
