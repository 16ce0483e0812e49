#pragma once

#include <string>

namespace foundation {

// Reads to the end of the input and appends every byte to `bytes`, going on after short reads
// and EINTR, and waiting on a non-blocking descriptor that has nothing yet. False with errno set
// on the first other error; the bytes read by then are kept.
bool read_all(int fd, std::string& bytes);

}  // namespace foundation
