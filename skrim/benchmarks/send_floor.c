/* The floor under a durable send as a bare C program, built as C programs are (dynamically
 * linked): it puts its stdin into an inbox the way skrim promises to, and nothing else. It writes
 * a temporary file, flushes it, moves it into the inbox without replacing anything and flushes
 * the inbox. skrim_bench runs it beside `skrim send`, with skrim_send_floor, the same program
 * built and linked like skrim.
 * Usage: skrim_send_floor_c DIR   (DIR holds the directory inbox/) */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "foundation/platform.hpp"

static int flush_to_disk(int fd) {
#ifdef F_FULLFSYNC
    if (fcntl(fd, F_FULLFSYNC) == 0) {
        return 0;
    }
#endif
    return fsync(fd);
}

/* A file system without the no-replace rename gets the link and unlink that never replace. */
static int move_without_replacing(int from_dir, const char* from, int to_dir, const char* to) {
#if NATIVE_SKRIM_LINUX_CALLS
    if (renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return -1;
    }
#endif
    if (linkat(from_dir, from, to_dir, to, 0) != 0) {
        return -1;
    }
    return unlinkat(from_dir, from, 0);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: skrim_send_floor_c DIR\n");
        return 2;
    }
    char body[4096];
    ssize_t length = read(STDIN_FILENO, body, sizeof body);
    int dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int inbox = openat(dir, "inbox", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char temp[64];
    snprintf(temp, sizeof temp, ".floor-%ld", (long)getpid());
    int fd = openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (length < 0 || dir < 0 || inbox < 0 || fd < 0 || write(fd, body, (size_t)length) != length ||
        flush_to_disk(fd) != 0 || close(fd) != 0) {
        perror("skrim_send_floor_c");
        return 1;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char name[128];
    snprintf(name, sizeof name, "%lld%09ld-%s", (long long)now.tv_sec, now.tv_nsec, temp);
    if (move_without_replacing(dir, temp, inbox, name) != 0 || flush_to_disk(inbox) != 0) {
        perror("skrim_send_floor_c");
        return 1;
    }
    return 0;
}
