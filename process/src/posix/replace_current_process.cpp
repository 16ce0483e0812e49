#include "process/replace_current_process.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "foundation/environment_variable.hpp"
#include "foundation/system_error.hpp"
#include "program_search.hpp"

namespace process {
namespace {

// The dispositions of this process before they were reset, put back should the replacing fail.
class SignalHandling {
  public:
    SignalHandling() {
        // Everything blocked first, so no signal arrives while its handler is half reset.
        sigset_t all_signals;
        sigfillset(&all_signals);
        pthread_sigmask(SIG_SETMASK, &all_signals, &saved_mask_);
    }

    void reset_to_defaults() {
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        for (int signal = 1; signal < NSIG; ++signal) {
            // Signals that cannot be changed (SIGKILL, SIGSTOP, those the C library keeps for
            // itself) are refused and stay as they are.
            saved_[signal].valid =
                ::sigaction(signal, &default_action, &saved_[signal].action) == 0;
        }
        sigset_t no_signals;
        sigemptyset(&no_signals);
        pthread_sigmask(SIG_SETMASK, &no_signals, nullptr);
    }

    void restore() {
        sigset_t all_signals;
        sigfillset(&all_signals);
        pthread_sigmask(SIG_SETMASK, &all_signals, nullptr);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (saved_[signal].valid) {
                ::sigaction(signal, &saved_[signal].action, nullptr);
            }
        }
        pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    }

  private:
    struct Saved {
        struct sigaction action {};
        bool valid = false;
    };
    std::array<Saved, NSIG> saved_{};
    sigset_t saved_mask_{};
};

// As execvp, but a file the system cannot execute is not handed to /bin/sh, so a program fails
// here just as it fails to spawn: the same candidates, tried the same way. Returns the error of
// the failed attempt.
int execute(const std::string& program, char* const argv[]) {
    bool denied = false;
    int error = ENOENT;
    for (const std::string& candidate :
         program_candidates(program, foundation::environment_variable("PATH"), posix_path_rules)) {
        ::execv(candidate.c_str(), argv);
        error = errno;
        if (error == EACCES) {
            denied = true;
        } else if (error != ENOENT && error != ENOTDIR) {
            return error;
        }
    }
    return denied ? EACCES : error;
}

}  // namespace

void replace_current_process(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    SignalHandling handling;
    handling.reset_to_defaults();
    const int error = execute(program, argv.data());
    handling.restore();
    throw foundation::SystemError(error);
}

}  // namespace process
