#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace foundation {

// Reads to the end of the input and appends every byte to `bytes`, going on after short reads
// and EINTR, and waiting on a non-blocking descriptor that has nothing yet. False with errno set
// on the first other error; the bytes read by then are kept.
bool read_all(int fd, std::string& bytes);
// The same, reading at most `max_size` bytes: false with EFBIG when the input holds more (the
// bytes read by then are kept, `max_size` of them or fewer).
bool read_all(int fd, std::string& bytes, std::size_t max_size);

// Reads until `size` bytes are in `buffer` or the input ends, going on after short reads and
// EINTR, and waiting on a non-blocking descriptor that has nothing yet. The count read, fewer
// than `size` only at the end of the input, or -1 with errno set (the bytes read by then are in
// `buffer`).
ssize_t read_up_to(int fd, char* buffer, std::size_t size);

// Reads exactly `size` bytes of a file at `offset` (pread), going on after short reads and EINTR.
// False with errno set on a read error, or with EIO when the file ends before.
bool read_exactly_at(int fd, char* buffer, std::size_t size, off_t offset);

}  // namespace foundation
