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

FileInfo file_info_of(const struct stat& info);

namespace testing_seam {
// Called on what file_info_of tells of each file, which it may change: tests show what a file
// system that gives every file a fixed mode shows (vfat and exfat mounted with a umask, CIFS),
// which none here can be made to. nullptr: nothing is called.
using ShownInfo = void (*)(FileInfo& info);
void set_shown_info(ShownInfo call);
}  // namespace testing_seam

// Sets the mode of the directory `name` in `parent_fd`, which must still be the one `seen`
// (fstatat without following) describes (ESTALE otherwise). Only for a parent of the caller's
// that nobody else can write: no link can be swapped in there.
Result<void> change_dir_mode_at(int parent_fd, const std::string& name, const struct stat& seen,
                                mode_t mode);

// Closes the descriptors from `first` to `last` in one call (close_range on Linux): 0, or -1 with
// errno where the system has no such call.
int close_descriptor_range(unsigned first, unsigned last);

}  // namespace skrim
