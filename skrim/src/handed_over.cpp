#include "handed_over.hpp"

#include <cerrno>
#include <vector>

#include "console.hpp"
#include "errors.hpp"
#include "file_lock.hpp"
#include "handled_senders.hpp"
#include "perch.hpp"
#include "spool.hpp"

namespace skrim {

std::string handover_text(const std::string& sender, const std::string& body) {
    std::string text = "__REPLY_TO__:" + sender + "\n";
    text.reserve(text.size() + body.size() + 1);
    text += body;
    if (body.empty() || body.back() != '\n') {
        text += '\n';
    }
    return text;
}

std::size_t hand_over_waiting(const DataDir& data, const std::string& id, int inbox_fd) {
    if (!ensure_lock_dir(data)) {
        return 0;
    }
    FileLock lock(data.handover_lock(id), FileLock::Mode::kExclusive);

    std::vector<std::string> names = message_names(inbox_fd);
    bool wakes = false;
    for (const std::string& name : names) {
        SpooledHeader spooled = read_spooled_header(inbox_fd, name);
        if (spooled.status == SpoolRead::kOk && !spooled.header.deferred) {
            wakes = true;
            break;
        }
    }
    if (!wakes) {
        return 0;
    }

    std::size_t handed = 0;
    for (const std::string& name : names) {
        SpooledMessage spooled = read_spooled_message(inbox_fd, name);
        if (spooled.status == SpoolRead::kGone) {
            continue;
        }
        if (spooled.status == SpoolRead::kCorrupt) {
            report("skrim: set aside the unreadable spool file " + name);
            set_aside_corrupt(inbox_fd, name);
            continue;
        }
        if (!emit(handover_text(spooled.message.sender, spooled.message.body))) {
            // The message stays in the spool for the next poll.
            throw_system_error("cannot write to stdout", errno);
        }
        note_handled_sender(inbox_fd, spooled.message.sender);
        remove_spooled(inbox_fd, name);
        ++handed;
    }
    return handed;
}

}  // namespace skrim
