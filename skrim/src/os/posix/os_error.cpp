#include "skrim/os/os_error.hpp"

#include <cerrno>

namespace skrim {

bool is_missing(ErrorCode error) noexcept {
    return error.number() == ENOENT;
}

bool is_taken(ErrorCode error) noexcept {
    return error.number() == EEXIST || error.number() == ENOTEMPTY;
}

bool is_link_refusal(ErrorCode error) noexcept {
#ifdef __FreeBSD__
    // FreeBSD answers O_NOFOLLOW on a symbolic link with EMLINK.
    if (error.number() == EMLINK) {
        return true;
    }
#endif
    return error.number() == ELOOP;
}

}  // namespace skrim
