#pragma once

// The POSIX backend's own calls, shared by its files and the Linux ones beside them.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "foundation/owned_handle.hpp"
#include "skrim/os/file_info.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

// openat(2) with O_CLOEXEC always added and EINTR retried.
Result<foundation::OwnedHandle> open_cloexec_at(int dir_fd, const std::string& name, int flags,
                                                mode_t mode = 0600);

// What examine() and its kin tell of the file `info` describes.
FileInfo file_info_of(const struct stat& info);

}  // namespace skrim
