#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "command_line.hpp"

int main(int argc, char** argv) {
    // A reader that went away must give a write error, not kill a poll before it has decided
    // whether the message stays in the spool.
    ::signal(SIGPIPE, SIG_IGN);
    // A standard stream that was closed would be the number of the next file opened, and a message
    // meant for stdout would land in it. Each one is held by /dev/null: stdin write-only and stdout
    // read-only, so using them fails as before; stderr's reports had nowhere to go anyway.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 &&
            ::open("/dev/null", (fd == 1 ? O_RDONLY : O_WRONLY) | O_CLOEXEC) < 0) {
            return 1;
        }
    }
    // Directories are made 0700 and files 0600 whatever the caller's umask: one that removes owner
    // bits would leave the data directory unusable, one that keeps group bits would share it.
    ::umask(077);
    return skrim::run_command_line(argc, argv);
}
