#pragma once

#include <string_view>

namespace foundation {

// Writes every byte, going on after short writes and EINTR, and waiting on a non-blocking
// descriptor that is full. False with errno set on the first other error; how much was written
// by then is unknown.
bool write_all(int fd, std::string_view bytes) noexcept;

}  // namespace foundation
