/*
 * Turns the two forms in which POSIX reports a child's end, the status word of waitpid and the
 * code and status fields of waitid, into one ExitStatus, and writes that as text. Both conversions
 * set an exit code or a signal but not both, and the text takes a present code as the mark of a
 * normal exit.
 */
#include "process/exit_status.hpp"

#include <sys/wait.h>

#include <csignal>

#include "posix/wait_status.hpp"

namespace process {
namespace {

// Matches the platform's own constants because the numbers differ: SIGUSR1 is 10 on x86 Linux and
// 30 on macOS. Null for a signal not listed, such as a real-time one.
const char* signal_name(int signal) noexcept {
    switch (signal) {
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        case SIGQUIT:
            return "SIGQUIT";
        case SIGILL:
            return "SIGILL";
        case SIGTRAP:
            return "SIGTRAP";
        case SIGABRT:
            return "SIGABRT";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGKILL:
            return "SIGKILL";
        case SIGUSR1:
            return "SIGUSR1";
        case SIGSEGV:
            return "SIGSEGV";
        case SIGUSR2:
            return "SIGUSR2";
        case SIGPIPE:
            return "SIGPIPE";
        case SIGALRM:
            return "SIGALRM";
        case SIGTERM:
            return "SIGTERM";
        case SIGCHLD:
            return "SIGCHLD";
        case SIGCONT:
            return "SIGCONT";
        case SIGSTOP:
            return "SIGSTOP";
        case SIGTSTP:
            return "SIGTSTP";
        case SIGTTIN:
            return "SIGTTIN";
        case SIGTTOU:
            return "SIGTTOU";
        case SIGURG:
            return "SIGURG";
        case SIGXCPU:
            return "SIGXCPU";
        case SIGXFSZ:
            return "SIGXFSZ";
        case SIGVTALRM:
            return "SIGVTALRM";
        case SIGPROF:
            return "SIGPROF";
        case SIGWINCH:
            return "SIGWINCH";
        case SIGSYS:
            return "SIGSYS";
#ifdef SIGSTKFLT
        case SIGSTKFLT:
            return "SIGSTKFLT";
#endif
#ifdef SIGIO
        case SIGIO:
            return "SIGIO";
#endif
#ifdef SIGPWR
        case SIGPWR:
            return "SIGPWR";
#endif
        default:
            return nullptr;
    }
}

}  // namespace

ExitStatus exit_status_from_wait_status(int wait_status) {
    ExitStatus status;
    // The word packs both cases: on Linux 256 means exit code 1, and 9 means ended by signal 9. A
    // stopped or continued child matches neither test and leaves the status as built.
    if (WIFEXITED(wait_status)) {
        status.code = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        status.signal = WTERMSIG(wait_status);
#ifdef WCOREDUMP
        status.core_dumped = WCOREDUMP(wait_status);
#endif
    }
    return status;
}

ExitStatus exit_status_from_child_info(int child_code, int child_status) {
    ExitStatus status;
    // The status field is the exit code here and the signal number otherwise: CLD_DUMPED with 11
    // gives signal 11 with a core dump. The child must have ended, since every other code is read
    // as a signal.
    if (child_code == CLD_EXITED) {
        status.code = child_status;
    } else {
        status.signal = child_status;
        status.core_dumped = child_code == CLD_DUMPED;
    }
    return status;
}

// Gives texts such as "exit status: 3" or "signal: 11 (SIGSEGV) (core dumped)".
std::string ExitStatus::to_string() const {
    if (code) {
        return "exit status: " + std::to_string(*code);
    }
    std::string text = "signal: " + std::to_string(signal);
    // A signal without a known name is shown by its number alone.
    if (const char* name = signal_name(signal)) {
        text += " (";
        text += name;
        text += ')';
    }
    if (core_dumped) {
        text += " (core dumped)";
    }
    return text;
}

}  // namespace process
