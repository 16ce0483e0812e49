#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace skrim {

// The calls of skrim that differ between systems, each with its portable path beside it (see
// foundation/platform.hpp). Only this file and inbox_watch.cpp call what Linux alone has.

// Places `from` (in the directory `from_fd`) at `to` (in `to_fd`) unless an entry is there
// already. 0, or the errno: EEXIST when something is in the way.
int move_without_replacing(int from_fd, const std::string& from, int to_fd, const std::string& to);

// Flushes the file or directory to stable storage; 0 or the errno.
int flush_to_disk(int fd);

// Whether `error`, from an open with O_NOFOLLOW, means the last component is a symbolic link.
bool is_link_refusal(int error);

// Sets the mode of the directory `name` in `parent_fd`, which must still be the one `seen`
// (fstatat without following) describes. 0 or the errno. Only for a parent of the caller's that
// nobody else can write: no link can be swapped in there.
int change_dir_mode_at(int parent_fd, const std::string& name, const struct stat& seen,
                       mode_t mode);

// The modification time in `info`, in nanoseconds since the epoch.
long long modified_ns(const struct stat& info);

// The pid namespace of this process as text; nothing where there are none or it cannot be told.
// A pid means something only in its own namespace.
const std::optional<std::string>& own_pid_namespace();

namespace testing_seam {
// The no-replace rename that move_without_replacing tries first; nullptr restores the real one.
// Tests make it fail as network and FUSE file systems do.
using RenameNoReplace = int (*)(int from_fd, const char* from, int to_fd, const char* to);
void set_rename_noreplace(RenameNoReplace call);
}  // namespace testing_seam

}  // namespace skrim
