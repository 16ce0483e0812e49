#pragma once

#include <string>

#include "foundation/file_descriptor.hpp"

namespace process {

struct DrainedBytes {
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// Reads both pipes to their ends at the same time, so a child filling one pipe never stalls
// while the other is read, and closes them. An invalid descriptor counts as an empty stream;
// a read error gives empty bytes for that stream.
DrainedBytes drain_pipes(foundation::FileDescriptor stdout_pipe,
                         foundation::FileDescriptor stderr_pipe);

}  // namespace process
