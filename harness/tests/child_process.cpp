/*
 * Runs a program as a child process and collects its output and the way it ended. run_child makes
 * two pipes, spawns the child, closes its own writing ends, reads both pipes until each is closed,
 * and only then waits for the exit status. A failure of pipe2, posix_spawn, poll or waitpid is
 * thrown as std::runtime_error by way of errno.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "error_text.hpp"

namespace harness::testing {

namespace {

// errno must still hold the error of the failed call when this is entered.
[[noreturn]] void system_failure(const std::string& what) {
    throw std::runtime_error(what + ": " + error_text(errno));
}

// Owns both descriptors. An end set to -1 is closed, so run_child can close ends early and the
// destructor closes just what is left, also when an exception passes.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        // The child must not inherit these descriptors themselves. The copies that dup2 makes on
        // its standard streams do not carry the flag and stay open.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            system_failure("pipe2");
        }
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0) {
            ::close(read);
            read = -1;
        }
    }
    void close_write() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

std::vector<std::string> child_environment(const ChildSettings& settings) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        // Inherited entries that the settings also name are dropped here, so the child never sees
        // a name twice. The prefix filter does not touch the settings, which may set such a
        // variable again.
        if (name.rfind("SKRIM_TEST_", 0) == 0 || settings.environment.contains(name)) {
            continue;
        }
        variables.push_back(variable);
    }
    for (const auto& [name, value] : settings.environment) {
        variables.emplace_back(name).append("=").append(value);
    }
    return variables;
}

// The result points into the strings of texts, which must stay alive and unchanged until the spawn
// is done. The final null ends the list, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                      const ChildSettings& settings) {
    Pipe out;
    Pipe err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

    // The child starts with default signal handling and nothing blocked, whatever this
    // process has set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = child_environment(settings);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(environment);

    pid_t pid = -1;
    const int spawn_error =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawn_error != 0) {
        // posix_spawn returns its error number, while system_failure looks in errno.
        errno = spawn_error;
        system_failure("posix_spawn " + program);
    }
    // As long as this process held a writing end, the pipes would never report end of file and the
    // loop below would not finish.
    out.close_write();
    err.close_write();
    if (settings.close_stdout_reader) {
        out.close_read();
    }

    ChildResult result;
    // Drain both streams together so that neither pipe fills up and stalls the child.
    while (out.read >= 0 || err.read >= 0) {
        // poll ignores a negative descriptor and sets its revents to 0, so a closed stream can
        // keep its place.
        pollfd watched[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            system_failure("poll");
        }
        const struct {
            Pipe* pipe;
            std::string* text;
            short revents;
        } streams[] = {{&out, &result.out, watched[0].revents},
                       {&err, &result.err, watched[1].revents}};
        for (const auto& stream : streams) {
            // Any event leads to a read, not just POLLIN: a hang-up without data has to reach the
            // read that returns 0 and closes the stream.
            if (stream.pipe->read < 0 || stream.revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(stream.pipe->read, buffer, sizeof buffer);
            if (count > 0) {
                stream.text->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                stream.pipe->close_read();
            }
        }
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            system_failure("waitpid");
        }
    }
    result.exited = WIFEXITED(status);
    // An exit with 3 gives exited true and status 3; an end by SIGKILL gives exited false and
    // status 9.
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

}  // namespace harness::testing
