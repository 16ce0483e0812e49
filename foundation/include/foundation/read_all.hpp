#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/native_handle.hpp"

namespace foundation {

// Reads to the end of the input and appends every byte to `bytes`, going on after short reads
// and EINTR, and waiting on a non-blocking descriptor (or an overlapped Windows handle) that has
// nothing yet. A pipe whose writers are all gone has ended. False on the first other error, with
// the error left for SystemError::last() (errno); the bytes read by then are kept.
bool read_all(NativeHandle fd, std::string& bytes);
// The same, reading at most `max_size` bytes: false with EFBIG (ERROR_FILE_TOO_LARGE on Windows)
// when the input holds more (the bytes read by then are kept, `max_size` of them or fewer).
bool read_all(NativeHandle fd, std::string& bytes, std::size_t max_size);

// Reads until `size` bytes are in `buffer` or the input ends, going on after short reads and
// EINTR, and waiting on a non-blocking descriptor (or an overlapped Windows handle) that has
// nothing yet. The count read, fewer than `size` only at the end of the input, or -1 with the
// error left for SystemError::last() (the bytes read by then are in `buffer`).
std::ptrdiff_t read_up_to(NativeHandle fd, char* buffer, std::size_t size);

// One read of at most `size` bytes, waiting until there is something or the end: the count, 0 at
// the end of the input (a pipe whose writers are all gone), -1 on an error, left for
// SystemError::last(). Goes on after EINTR.
std::ptrdiff_t read_some(NativeHandle fd, char* buffer, std::size_t size);

// Reads exactly `size` bytes of a file at `offset` (pread), going on after short reads and EINTR.
// False on a read error, or with EIO (ERROR_HANDLE_EOF on Windows) when the file ends before.
bool read_exactly_at(NativeHandle fd, char* buffer, std::size_t size, std::int64_t offset);

}  // namespace foundation
