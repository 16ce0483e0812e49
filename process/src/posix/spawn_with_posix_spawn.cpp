#include <fcntl.h>
#include <spawn.h>

#include <cerrno>
#include <csignal>

#include "foundation/system_error.hpp"
#include "posix/spawn_process.hpp"
#include "posix/spawn_standard_streams.hpp"

// Where posix_spawn itself can keep every descriptor above 2 out of the child (glibc 2.34 and
// newer, macOS), it starts the child.
namespace process {
namespace {

void check(int rc) {
    if (rc != 0) {
        throw foundation::SystemError(rc);
    }
}

class FileActions {
  public:
    FileActions() { check(posix_spawn_file_actions_init(&actions_)); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
  public:
    SpawnAttributes() { check(posix_spawnattr_init(&attributes_)); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() noexcept { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

}  // namespace

pid_t spawn_process(const std::vector<std::string>& candidates,
                    const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, ChildStdin stdin_source,
                    int stdout_fd, int stderr_fd, bool own_session) {
    FileActions actions;
    switch (stdin_source.source) {
        case ChildStdin::Source::inherit:
            break;
        case ChildStdin::Source::null:
            check(posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0));
            break;
        case ChildStdin::Source::descriptor:
            check(posix_spawn_file_actions_adddup2(actions.get(), stdin_source.fd, 0));
            break;
    }
    check(posix_spawn_file_actions_adddup2(actions.get(), stdout_fd, 1));
    check(posix_spawn_file_actions_adddup2(actions.get(), stderr_fd, 2));
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // A session of its own, so that a forced end reaches whatever it starts (its process group)
    // and a terminal's job control never stops it; a group of its own where there is no such
    // flag.
    if (own_session) {
#if defined(POSIX_SPAWN_SETSID)
        flags |= POSIX_SPAWN_SETSID;
#else
        flags |= POSIX_SPAWN_SETPGROUP;
#endif
    }
    check(inherit_only_standard_streams(actions.get(), flags));

    // Handling the test process chose for itself (SIGPIPE ignored, signals blocked) must not
    // reach the child.
    SpawnAttributes attributes;
    sigset_t all_signals;
    sigset_t no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    check(posix_spawnattr_setsigdefault(attributes.get(), &all_signals));
    check(posix_spawnattr_setsigmask(attributes.get(), &no_signals));
    check(posix_spawnattr_setflags(attributes.get(), flags));

    const std::vector<char*> arguments = null_terminated(argv);
    const std::vector<char*> envp = null_terminated(environment);
    // glibc and macOS report a failed exec (missing program, no permission) as the return
    // value; the candidates are tried as execvp tries them.
    bool denied = false;
    int error = ENOENT;
    for (const std::string& candidate : candidates) {
        pid_t pid = -1;
        error = posix_spawn(&pid, candidate.c_str(), actions.get(), attributes.get(),
                            arguments.data(), envp.data());
        if (error == 0) {
            return pid;
        }
        if (error == EACCES) {
            denied = true;
        } else if (error != ENOENT && error != ENOTDIR) {
            break;
        }
    }
    throw foundation::SystemError(denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
}

}  // namespace process
