#include "skrim/handed_over.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "foundation/error_text.hpp"
#include "foundation/read_all.hpp"
#include "foundation/write_all.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/os_calls.hpp"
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
        if (!entry.starts_with(handing_prefix)) {
            continue;
        }
        std::string name = entry.substr(handing_prefix.size());
        if (!is_message_name(name)) {
            continue;
        }
        int error = move_without_replacing(perch.dir.fd(), entry, perch.inbox->fd(), name);
        if (error != 0 && error != ENOENT) {
            warn("cannot return " + (perch.dir.path() / entry).string() + " to the inbox", error);
        }
    }
}

// Where a message begins in a regular file, so a cut copy can be taken back; other outputs (pipes,
// terminals) cannot take back what went out. Only bytes written at the end of the file can be
// known to be this poll's: with O_APPEND every write goes there, whatever the offset says.
struct OutputMark {
    bool at_end = false;  // the message is written at the file's end, which is `start`
    bool append = false;  // O_APPEND
    off_t start = 0;
};

OutputMark mark_output(int out_fd) {
    struct stat info {};
    OutputMark mark;
    const int flags = ::fcntl(out_fd, F_GETFL);
    if (flags < 0 || ::fstat(out_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return mark;
    }
    mark.append = (flags & O_APPEND) != 0;
    mark.start = info.st_size;
    mark.at_end = mark.append || ::lseek(out_fd, 0, SEEK_CUR) == info.st_size;
    return mark;
}

// Takes back the `sent` bytes of a message written after `mark`, when they are for sure all that
// follows it: the file ends where they end (and, without O_APPEND, so does the offset). Otherwise
// another writer shares the file, and nothing of it is cut. True when they were taken back.
bool take_back(int out_fd, const OutputMark& mark, std::size_t sent) {
    const off_t end = mark.start + static_cast<off_t>(sent);
    struct stat info {};
    if (!mark.at_end || ::fstat(out_fd, &info) != 0 || info.st_size != end ||
        (!mark.append && ::lseek(out_fd, 0, SEEK_CUR) != end)) {
        return false;
    }
    return ::ftruncate(out_fd, mark.start) == 0 &&
           (mark.append || ::lseek(out_fd, mark.start, SEEK_SET) == mark.start);
}

bool write_all_counted(int fd, std::string_view bytes, std::size_t& written) {
    return foundation::write_all(fd, bytes, written);
}

testing_seam::OutputWrite output_write = write_all_counted;

constexpr std::string_view marker = "__REPLY_TO__:";

}  // namespace

HandoverText::HandoverText(const OpenedMessage& message) : message_(message) {
    const MessageHeader& header = message.spooled.header;
    buffer_.reserve(
        std::min(marker.size() + header.sender.size() + 1 + header.body_size, body_piece) + 1);
    buffer_.append(marker).append(header.sender).append("\n");
}

HandoverWrite HandoverText::write_to(int out_fd) {
    const MessageHeader& header = message_.spooled.header;
    const OutputMark mark = mark_output(out_fd);
    std::size_t sent = 0;
    auto failed = [&](HandoverWrite::Outcome outcome, int error) {
        if (sent > 0 && take_back(out_fd, mark, sent)) {
            sent = 0;
        }
        return HandoverWrite{outcome, error, sent > 0};
    };
    std::size_t left = header.body_size;
    auto offset = static_cast<off_t>(header.header_size);
    for (;;) {
        // Within the capacity taken at construction: nothing is allocated from here on.
        const std::size_t before = buffer_.size();
        const std::size_t take = std::min(left, body_piece - before);
        buffer_.resize(before + take);
        if (!foundation::read_exactly_at(message_.fd.get(), buffer_.data() + before, take,
                                         offset)) {
            return failed(HandoverWrite::Outcome::read_failed, errno);
        }
        offset += static_cast<off_t>(take);
        left -= take;
        if (left == 0 && (header.body_size == 0 || buffer_.back() != '\n')) {
            buffer_.push_back('\n');
        }
        std::size_t written = 0;
        bool whole = output_write(out_fd, buffer_, written);
        sent += written;
        if (!whole) {
            return failed(HandoverWrite::Outcome::write_failed, errno);
        }
        buffer_.clear();
        if (left == 0) {
            return {};
        }
    }
}

namespace testing_seam {

void set_output_write(OutputWrite call) {
    output_write = call != nullptr ? call : write_all_counted;
}

}  // namespace testing_seam

bool may_wake(int inbox_fd, const std::vector<std::string>& names, KnownHeaders& known) {
    return std::any_of(names.begin(), names.end(), [inbox_fd, &known](const std::string& name) {
        if (!is_message_name(name)) {
            return false;
        }
        auto seen = known.find(name);
        SpooledHeader spooled;
        if (seen != known.end()) {
            spooled = seen->second;
        } else {
            spooled = read_spooled_header(inbox_fd, name);
            if (spooled.status == SpoolRead::ok) {
                known.emplace(name, spooled);
            }
        }
        return (spooled.status == SpoolRead::ok && !spooled.header.deferred) ||
               spooled.status == SpoolRead::failed;
    });
}

namespace {

// Hands over one waiting message. False when the output failed and the hand-over must end.
bool hand_over_one(const Perch& perch, HandledSenders& senders, KnownHeaders& known,
                   const std::string& name, int out_fd, HandOver& result) {
    const int inbox_fd = perch.inbox->fd();
    std::filesystem::path shown = perch.inbox->path() / name;
    OpenedMessage opened = open_spooled_message(inbox_fd, name, &known);
    known.erase(name);
    switch (opened.spooled.status) {
        case SpoolRead::gone:
            return true;
        case SpoolRead::failed:
            warn("cannot read " + shown.string() + " (it stays in the inbox)",
                 opened.spooled.error);
            ++result.failed;
            return true;
        case SpoolRead::corrupt:
        case SpoolRead::foreign:
            report("skrim: set aside " + shown.string() +
                   (opened.spooled.status == SpoolRead::corrupt ? ": it is no message"
                                                                : ": it is not your own file"));
            set_aside(perch.dir, *perch.inbox, name);
            return true;
        case SpoolRead::ok:
            break;
    }
    HandoverText text(opened);
    std::string handing = std::string(handing_prefix) + name;
    if (::renameat(inbox_fd, name.c_str(), perch.dir.fd(), handing.c_str()) != 0) {
        if (errno != ENOENT) {
            warn("cannot take " + shown.string() + " (it stays in the inbox)", errno);
            ++result.failed;
        }
        return true;
    }
    try {
        senders.note(opened.spooled.header.sender);
    } catch (const std::exception& error) {
        // The message matters more than the record: hand it over all the same.
        report(std::string("skrim: ") + error.what() + " (reply may not find this sender)");
    }
    HandoverWrite written = text.write_to(out_fd);
    if (written.outcome != HandoverWrite::Outcome::whole) {
        // Back to the inbox; should that fail, the next hand-over returns it from handing-*.
        ::renameat(perch.dir.fd(), handing.c_str(), inbox_fd, name.c_str());
        const bool unwritten = written.outcome == HandoverWrite::Outcome::write_failed;
        const std::string failure =
            (unwritten ? std::string("cannot write to stdout") : "cannot read " + shown.string()) +
            ": " + foundation::error_text(written.error);
        if (written.cut) {
            // Its reader has a part: another message after it would read as its rest.
            report("skrim: " + failure +
                   "; part of the message went out, so this poll ends and the message stays in "
                   "the inbox, to come whole to the next one");
        } else {
            report("skrim: " + failure + " (the message stays in the inbox)");
        }
        if (unwritten || written.cut) {
            result.output_lost = true;
            return false;
        }
        ++result.failed;
        return true;
    }
    if (::unlinkat(perch.dir.fd(), handing.c_str(), 0) != 0 && errno != ENOENT) {
        warn("cannot remove the handed-over " + (perch.dir.path() / handing).string() +
                 " (it may be handed over once more)",
             errno);
    }
    ++result.handed;
    return true;
}

}  // namespace

HandOver hand_over_waiting(const Perch& perch, HandledSenders& senders, KnownHeaders& known,
                           int out_fd) {
    HandOver result;
    if (!perch.inbox) {
        return result;
    }
    return_unfinished(perch);

    std::vector<std::string> names = message_names(perch.inbox->fd());
    std::erase_if(known, [&names](const auto& entry) {
        return !std::binary_search(names.begin(), names.end(), entry.first);
    });
    if (!may_wake(perch.inbox->fd(), names, known)) {
        return result;
    }
    for (const std::string& name : names) {
        try {
            if (!hand_over_one(perch, senders, known, name, out_fd, result)) {
                break;
            }
        } catch (const std::bad_alloc&) {
            // Taken before the message was moved: it stays, and a smaller one may still fit.
            warn(
                "cannot read " + (perch.inbox->path() / name).string() + " (it stays in the inbox)",
                ENOMEM);
            ++result.failed;
        }
    }
    return result;
}

}  // namespace skrim
