#include "spawn_process.hpp"

#include <fcntl.h>
#include <spawn.h>

#include <csignal>

#include "foundation/system_error.hpp"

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

std::vector<char*> null_terminated(const std::vector<std::string>& strings,
                                   const std::string* first = nullptr) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 2);
    if (first != nullptr) {
        pointers.push_back(const_cast<char*>(first->c_str()));
    }
    for (const std::string& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

pid_t spawn_process(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, ChildStdin stdin_source,
                    int stdout_fd, int stderr_fd) {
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
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Every descriptor of ours is close-on-exec; this also keeps out any that some other code
    // opened without the flag.
    check(posix_spawn_file_actions_addclosefrom_np(actions.get(), 3));
#endif

    // Handling the test process chose for itself (SIGPIPE ignored, signals blocked) must not
    // reach the child.
    SpawnAttributes attributes;
    sigset_t all_signals;
    sigset_t no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    check(posix_spawnattr_setsigdefault(attributes.get(), &all_signals));
    check(posix_spawnattr_setsigmask(attributes.get(), &no_signals));
    check(
        posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    std::vector<char*> argv = null_terminated(args, &program);
    std::vector<char*> envp = null_terminated(environment);
    pid_t pid = -1;
    // glibc reports a failed exec (missing program, no permission) as the return value.
    check(posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                       envp.data()));
    return pid;
}

}  // namespace process
