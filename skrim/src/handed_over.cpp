#include "skrim/handed_over.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "foundation/error_text.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/file_lock.hpp"
#include "skrim/posix_file.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

void warn(const std::string& what, int error) {
    report("skrim: " + what + ": " + foundation::error_text(error));
}

// Messages left in handing-* by a hand-over that was cut short (killed, or stdout failed and the
// move back failed) go back into the inbox, to be handed over again.
void return_unfinished(const Perch& perch) {
    for (const std::string& entry : directory_entries(perch.dir.fd())) {
        if (!entry.starts_with(kHandingPrefix)) {
            continue;
        }
        std::string name = entry.substr(kHandingPrefix.size());
        if (is_message_name(name) &&
            ::renameat2(perch.dir.fd(), entry.c_str(), perch.inbox->fd(), name.c_str(),
                        RENAME_NOREPLACE) != 0 &&
            errno != ENOENT) {
            warn("cannot return " + (perch.dir.path() / entry).string() + " to the inbox", errno);
        }
    }
}

}  // namespace

bool may_wake(int inbox_fd, const std::vector<std::string>& names) {
    return std::ranges::any_of(names, [inbox_fd](const std::string& name) {
        if (!is_message_name(name)) {
            return false;
        }
        SpooledHeader spooled = read_spooled_header(inbox_fd, name);
        return (spooled.status == SpoolRead::kOk && !spooled.header.deferred) ||
               spooled.status == SpoolRead::kFailed;
    });
}

std::string handover_text(const std::string& sender, const std::string& body) {
    std::string text = "__REPLY_TO__:" + sender + "\n";
    text.reserve(text.size() + body.size() + 1);
    text += body;
    if (body.empty() || body.back() != '\n') {
        text += '\n';
    }
    return text;
}

HandOver hand_over_waiting(Skrimery& skrimery, const Perch& perch, HandledSenders& senders) {
    HandOver result;
    if (!perch.inbox) {
        return result;
    }
    FileLock lock(skrimery.locks(), handover_lock_name(perch.id), FileLock::Mode::kExclusive);
    return_unfinished(perch);

    std::vector<std::string> names = message_names(perch.inbox->fd());
    if (!may_wake(perch.inbox->fd(), names)) {
        return result;
    }
    const int inbox_fd = perch.inbox->fd();
    for (const std::string& name : names) {
        std::filesystem::path shown = perch.inbox->path() / name;
        SpooledMessage spooled = read_spooled_message(inbox_fd, name);
        switch (spooled.status) {
            case SpoolRead::kGone:
                continue;
            case SpoolRead::kFailed:
                warn("cannot read " + shown.string() + " (it stays in the inbox)", spooled.error);
                ++result.failed;
                continue;
            case SpoolRead::kCorrupt:
            case SpoolRead::kForeign:
                report("skrim: set aside " + shown.string() +
                       (spooled.status == SpoolRead::kCorrupt ? ": it is no message"
                                                              : ": it is not your own file"));
                set_aside(perch.dir, *perch.inbox, name);
                continue;
            case SpoolRead::kOk:
                break;
        }
        std::string handing = std::string(kHandingPrefix) + name;
        if (::renameat(inbox_fd, name.c_str(), perch.dir.fd(), handing.c_str()) != 0) {
            if (errno != ENOENT) {
                warn("cannot take " + shown.string() + " (it stays in the inbox)", errno);
                ++result.failed;
            }
            continue;
        }
        try {
            senders.note(spooled.message.sender);
        } catch (const SkrimError& error) {
            // The message matters more than the record: hand it over all the same.
            report(std::string("skrim: ") + error.what() + " (reply may not find this sender)");
        }
        if (!emit(handover_text(spooled.message.sender, spooled.message.body))) {
            int error = errno;
            ::renameat(perch.dir.fd(), handing.c_str(), inbox_fd, name.c_str());
            throw_system_error("cannot write to stdout", error);
        }
        if (::unlinkat(perch.dir.fd(), handing.c_str(), 0) != 0 && errno != ENOENT) {
            warn("cannot remove the handed-over " + (perch.dir.path() / handing).string() +
                     " (it may be handed over once more)",
                 errno);
        }
        ++result.handed;
    }
    return result;
}

}  // namespace skrim
