// A child program for the tests of replace_current_process: sets signal handling of its own
// (SIGINT and SIGPIPE ignored, SIGUSR2 and SIGTERM blocked), then becomes argv[1] with the
// arguments after it. Should that fail: the error on stderr, and the signal state on stdout to
// show the handling came back; exit status 3. Apart from the test child so that one stays
// small and quick to start.
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/system_error.hpp"
#include "foundation/write_all.hpp"
#include "posix/signal_state.hpp"
#include "process/replace_current_process.hpp"

int main(int argc, char** argv) {
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    try {
        process::replace_current_process(
            argc > 1 ? argv[1] : "",
            std::vector<std::string>(argv + (argc > 2 ? 2 : argc), argv + argc));
    } catch (const foundation::SystemError& error) {
        static_cast<void>(foundation::write_all(2, error.what()));
        char line[4096];
        const int length = format_signal_state(line, sizeof line);
        static_cast<void>(
            foundation::write_all(1, std::string_view(line, static_cast<std::size_t>(length))));
    }
    return 3;
}
