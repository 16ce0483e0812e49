#pragma once

// For tests only: where they may make the POSIX backend meet what no file system here does.

#include "skrim/os/file_info.hpp"

namespace skrim::testing_seam {

// Called on what the backend tells of each file, which it may change: tests show what a file
// system that gives every file a fixed mode shows (vfat and exfat mounted with a umask, CIFS),
// which none here can be made to. nullptr: nothing is called.
using ShownInfo = void (*)(FileInfo& info);
void set_shown_info(ShownInfo call);

// The system's own move that refuses to replace (renameat2 with RENAME_NOREPLACE on Linux, none
// elsewhere), which move_without_replacing tries first: 0, or -1 with errno. Tests make it refuse
// as network and FUSE file systems do; nullptr restores the system's.
using SystemMove = int (*)(int from_fd, const char* from, int to_fd, const char* to);
void set_system_move(SystemMove call);

}  // namespace skrim::testing_seam
