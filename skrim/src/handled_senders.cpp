#include "handled_senders.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string_view>

#include "errors.hpp"
#include "posix_file.hpp"

namespace skrim {

namespace {

constexpr std::size_t kMaxLogSize = std::size_t{1024} * 1024;

bool lists(std::string_view log, std::string_view sender) {
    while (!log.empty()) {
        std::size_t end = log.find('\n');
        if (log.substr(0, end) == sender) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        log.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

bool has_handled_sender(const std::filesystem::path& perch_dir, const std::string& sender) {
    auto log = read_small_file(perch_dir / kHandledSendersFile, kMaxLogSize);
    return log && lists(*log, sender);
}

void note_handled_sender(int inbox_fd, const std::string& sender) {
    // Only the poll that holds the hand-over lock writes here, so reading first is enough.
    std::string path = std::string("../") + kHandledSendersFile;
    UniqueFd fd = open_cloexec_at(inbox_fd, path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
    if (!fd.valid()) {
        if (errno == ENOENT) {
            return;
        }
        throw_system_error("cannot open the handled-senders log", errno);
    }
    std::string log;
    if (!read_to_end(fd.get(), log, kMaxLogSize)) {
        return;  // An oversized log is left as it is; replies to its senders still work.
    }
    if (lists(log, sender)) {
        return;
    }
    if (!write_all(fd.get(), sender + "\n")) {
        throw_system_error("cannot write the handled-senders log", errno);
    }
}

}  // namespace skrim
