#pragma once

#include "foundation/file_descriptor.hpp"

namespace process {

// A new pipe whose both ends are close-on-exec (on Windows: not inheritable).
struct Pipe {
    foundation::FileDescriptor read_end;
    foundation::FileDescriptor write_end;
};
Pipe make_pipe();  // throws foundation::SystemError

}  // namespace process
