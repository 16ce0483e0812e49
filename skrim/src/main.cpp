#include <signal.h>
#include <sys/stat.h>

#include "skrim/cli.hpp"

int main(int argc, char** argv) {
    // A reader that went away must give a write error, not kill a poll before it has decided
    // whether the message stays in the spool.
    ::signal(SIGPIPE, SIG_IGN);
    // Directories are made 0700 and files 0600 whatever the caller's umask: one that removes owner
    // bits would leave the data directory unusable, one that keeps group bits would share it.
    ::umask(077);
    return skrim::run_cli(argc, argv);
}
