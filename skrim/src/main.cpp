#include <signal.h>

#include "cli.hpp"

int main(int argc, char** argv) {
    // A reader that went away must give a write error, not kill a poll before it has decided
    // whether the message stays in the spool.
    ::signal(SIGPIPE, SIG_IGN);
    return skrim::run_cli(argc, argv);
}
