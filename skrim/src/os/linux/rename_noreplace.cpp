/*
 * Provides the Linux rename that fails when the destination name exists, instead of replacing what
 * is there.
 */
#include <fcntl.h>
#include <stdio.h>

#include "os/posix/no_replace_move.hpp"

namespace skrim {

namespace {

int rename_noreplace(int from_fd, const char* from, int to_fd, const char* to) {
    return ::renameat2(from_fd, from, to_fd, to, RENAME_NOREPLACE);
}

}  // namespace

RenameNoReplace system_rename_noreplace() {
    return rename_noreplace;
}

}  // namespace skrim
