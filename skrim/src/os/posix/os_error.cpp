/*
 * Keeps errno values behind a few neutral questions and the Failure enumeration, so callers can
 * sort and report errors without naming system codes.
 */
#include "skrim/os/os_error.hpp"

#include <cerrno>

namespace skrim {

int last_error() noexcept {
    return errno;
}

void set_last_error(int error) noexcept {
    errno = error;
}

bool is_missing(int error) noexcept {
    return error == ENOENT;
}

bool is_taken(int error) noexcept {
    // Removing or renaming over a directory that still has entries gives ENOTEMPTY, so it counts
    // as taken beside EEXIST.
    return error == EEXIST || error == ENOTEMPTY;
}

bool is_link_refusal(int error) noexcept {
#ifdef __FreeBSD__
    // FreeBSD answers O_NOFOLLOW on a symbolic link with EMLINK.
    if (error == EMLINK) {
        return true;
    }
#endif
    return error == ELOOP;
}

int error_number(Failure failure) noexcept {
    switch (failure) {
        case Failure::missing:
            return ENOENT;
        case Failure::too_large:
            return EFBIG;
        case Failure::out_of_memory:
            return ENOMEM;
        case Failure::is_directory:
            return EISDIR;
    }
    // Reached for a Failure value without a case above.
    return EINVAL;
}

}  // namespace skrim
