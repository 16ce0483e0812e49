#pragma once

#include <string_view>
#include <thread>

#include "foundation/file_descriptor.hpp"

namespace process {

// Writes the bytes on a thread of its own and then closes the pipe. A child that does not read
// them (EPIPE) or any other write error just ends the writing; SIGPIPE is never delivered to the
// process. The bytes must outlive the returned thread, which joins on release.
std::jthread start_stdin_writer(foundation::FileDescriptor write_end, std::string_view bytes);

}  // namespace process
