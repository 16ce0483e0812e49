#pragma once

// Which path a seam file takes. Linux has calls that POSIX lacks (pipe2, pidfd_open, inotify,
// renameat2, ...); every such call has a portable path beside it, the one macOS and FreeBSD
// build. NATIVE_SKRIM_PORTABLE (the CMake option of that name) forces the portable paths on
// Linux, so CI tries them.
#if defined(__linux__) && !defined(NATIVE_SKRIM_PORTABLE)
#define NATIVE_SKRIM_LINUX_CALLS 1
#else
#define NATIVE_SKRIM_LINUX_CALLS 0
#endif
