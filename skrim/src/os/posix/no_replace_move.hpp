#pragma once

namespace skrim {

// The rename that refuses to replace, where the system has one (renameat2 with RENAME_NOREPLACE
// on Linux): 0, or -1 with errno. move_without_replacing tries it first and falls back to a link
// and an unlink where a file system refuses it.
using RenameNoReplace = int (*)(int from_fd, const char* from, int to_fd, const char* to);
// The system's, or nullptr where there is none.
RenameNoReplace system_rename_noreplace();

namespace testing_seam {
// The no-replace rename that move_without_replacing tries first; nullptr restores the system's.
// Tests make it fail as network and FUSE file systems do.
void set_rename_noreplace(RenameNoReplace call);
}  // namespace testing_seam

}  // namespace skrim
