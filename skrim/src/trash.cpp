#include "skrim/trash.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/posix_file.hpp"

namespace skrim {

namespace {

// Frees each entry of the trash, then the trash itself once it is empty. Reports what fails.
void free_entries(const TrustedDir& skrimery, const TrustedDir& trash,
                  const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        try {
            remove_tree_at(trash.fd(), entry, trash.path() / entry);
        } catch (const SkrimError& error) {
            report(std::string("skrim: ") + error.what());
        }
    }
    // Another removal may have put something there meanwhile: it empties it.
    ::unlinkat(skrimery.fd(), trash_name, AT_REMOVEDIR);
}

// Turns this process, a fresh child, into one that nobody waits for: its own session, nothing
// of the caller's but the directories it works in. The caller's pipes and terminal are let go, so
// whoever reads them sees their end when the command exits.
void detach(int keep_first, int keep_second) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
        }
    }
    rlimit limit{};
    const rlim_t highest =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                   : 65536;
    for (rlim_t fd = 3; fd < highest; ++fd) {
        if (static_cast<int>(fd) != keep_first && static_cast<int>(fd) != keep_second) {
            ::close(static_cast<int>(fd));
        }
    }
}

}  // namespace

bool move_to_trash(const TrustedDir& skrimery, const std::string& id) {
    std::optional<TrustedDir> trash = skrimery.open_child(trash_name, true);
    if (!trash) {
        errno = ENOENT;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A name of its own: the same id may be removed again before the trash is emptied.
        const std::string target = id + "." + unique_suffix();
        if (::renameat(skrimery.fd(), id.c_str(), trash->fd(), target.c_str()) == 0) {
            return true;
        }
        // Taken by what a killed process of the same pid left: the next number is free.
        if (errno != EEXIST && errno != ENOTEMPTY) {
            return false;
        }
    }
    return false;
}

void empty_trash(const TrustedDir& skrimery) {
    std::optional<TrustedDir> trash;
    std::vector<std::string> entries;
    try {
        trash = skrimery.open_child(trash_name, false);
        if (!trash) {
            return;
        }
        entries = directory_entries(trash->fd());
    } catch (const SkrimError& error) {
        report(std::string("skrim: ") + error.what());
        return;
    }
    if (entries.size() > emptied_at_once) {
        const pid_t pid = ::fork();
        if (pid > 0) {
            return;
        }
        if (pid == 0) {
            try {
                detach(skrimery.fd(), trash->fd());
                free_entries(skrimery, *trash, entries);
            } catch (...) {
                // Nobody to tell: what is left is emptied the next time.
            }
            ::_exit(0);
        }
        // No process to be had: the command frees it itself, slower but all the same.
    }
    free_entries(skrimery, *trash, entries);
}

}  // namespace skrim
