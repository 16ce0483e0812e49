#pragma once

namespace process {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, once per process, so that a
// pipe end made afterwards never takes the place of a standard stream.
void ensure_standard_streams_open() noexcept;

}  // namespace process
