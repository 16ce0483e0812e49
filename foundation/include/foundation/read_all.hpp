#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/native_handle.hpp"
#include "foundation/result.hpp"

namespace foundation {

// Reads to the end of the input and appends every byte to `bytes`, going on after short reads
// and EINTR, and waiting on a non-blocking descriptor (or an overlapped Windows handle) that has
// nothing yet. A pipe whose writers are all gone has ended. The error of the first other failure
// ends it; the bytes read by then are kept.
Result<void> read_all(NativeHandle fd, std::string& bytes);
// The same, reading at most `max_size` bytes: Failure::too_large when the input holds more (the
// bytes read by then are kept, `max_size` of them or fewer).
Result<void> read_all(NativeHandle fd, std::string& bytes, std::size_t max_size);

// Reads until `size` bytes are in `buffer` or the input ends, going on after short reads and
// EINTR, and waiting on a non-blocking descriptor (or an overlapped Windows handle) that has
// nothing yet. The count read, fewer than `size` only at the end of the input (on an error the
// bytes read by then are in `buffer`).
Result<std::size_t> read_up_to(NativeHandle fd, char* buffer, std::size_t size);

// One read of at most `size` bytes, waiting until there is something or the end: the count, 0 at
// the end of the input (a pipe whose writers are all gone). Goes on after EINTR.
Result<std::size_t> read_some(NativeHandle fd, char* buffer, std::size_t size);

// Reads exactly `size` bytes of a file at `offset` (pread), going on after short reads and EINTR.
// Failure::ended_early when the file ends before.
Result<void> read_exactly_at(NativeHandle fd, char* buffer, std::size_t size, std::int64_t offset);

}  // namespace foundation
