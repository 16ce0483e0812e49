#pragma once

// The process's environment block. POSIX leaves its declaration to the program: glibc declares
// it in <unistd.h> only for _GNU_SOURCE, macOS not at all.
extern "C" {
extern char** environ;  // NOLINT(readability-redundant-declaration): as glibc's, when it has one
}
