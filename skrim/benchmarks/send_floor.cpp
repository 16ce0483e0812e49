// The floor under a durable send: a bare program that puts its stdin into an inbox the way skrim
// promises to, and nothing else. It writes a temporary file, flushes it, moves it into the inbox
// without replacing anything and flushes the inbox. skrim_bench runs it beside `skrim send`.
// Usage: skrim_send_floor DIR   (DIR holds the directory inbox/)

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "skrim/os_calls.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skrim_send_floor DIR\n");
        return 2;
    }
    char body[4096];
    ssize_t length = ::read(STDIN_FILENO, body, sizeof body);
    int dir = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int inbox = ::openat(dir, "inbox", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string temp = ".floor-" + std::to_string(::getpid());
    int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (length < 0 || dir < 0 || inbox < 0 || fd < 0 ||
        ::write(fd, body, static_cast<std::size_t>(length)) != length ||
        skrim::flush_to_disk(fd) != 0 || ::close(fd) != 0) {
        std::perror("skrim_send_floor");
        return 1;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::string name = std::to_string(now.tv_sec) + std::to_string(now.tv_nsec) + "-" + temp;
    if (skrim::move_without_replacing(dir, temp, inbox, name) != 0 ||
        skrim::flush_to_disk(inbox) != 0) {
        std::perror("skrim_send_floor");
        return 1;
    }
    return 0;
}
