#include "skrim/handed_over.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/read_all.hpp"
#include "foundation/write_all.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/spool.hpp"
#include "testing_seams.hpp"

namespace skrim {

namespace {

void warn(const std::string& what, ErrorCode error) {
    report("skrim: " + what + ": " + error.message());
}

// Messages left in handing-* by a hand-over that was cut short (killed, or stdout failed and the
// move back failed) go back into the inbox, to be handed over again.
void return_unfinished(const Perch& perch) {
    for (const std::string& entry : directory_entries(perch.dir)) {
        if (!entry.starts_with(handing_prefix)) {
            continue;
        }
        std::string name = entry.substr(handing_prefix.size());
        if (!is_message_name(name)) {
            continue;
        }
        const Result<void> moved = move_without_replacing(perch.dir, entry, *perch.inbox, name);
        if (!moved && !is_missing(moved.error())) {
            warn("cannot return " + perch.dir.entry_path(entry).string() + " to the inbox",
                 moved.error());
        }
    }
}

Result<void> write_all_counted(NativeHandle out, std::string_view bytes, std::size_t& written) {
    return foundation::write_all(out, bytes, written);
}

testing_seam::OutputWrite output_write = write_all_counted;

constexpr std::string_view marker = "__REPLY_TO__:";

}  // namespace

HandoverText::HandoverText(const OpenedMessage& message) : message_(message) {
    const MessageHeader& header = message.spooled.header;
    // The last + 1 is room for a closing newline. With the sender "amy" and a body of 10 bytes, 13
    // + 3 + 1 + 10 is 27, so 28 bytes are reserved, provided body_piece is at least 27.
    buffer_.reserve(
        std::min(marker.size() + header.sender.size() + 1 + header.body_size, body_piece) + 1);
    buffer_.append(marker).append(header.sender).append("\n");
}

HandoverWrite HandoverText::write_to(NativeHandle out) {
    const MessageHeader& header = message_.spooled.header;
    const OutputMark mark = mark_output(out);
    std::size_t sent = 0;
    auto failed = [&](HandoverWrite::Outcome outcome, ErrorCode error) {
        if (sent > 0 && take_back(out, mark, sent)) {
            sent = 0;
        }
        return HandoverWrite{outcome, error, sent > 0};
    };
    std::size_t left = header.body_size;
    auto offset = static_cast<std::int64_t>(header.header_size);
    for (;;) {
        // Within the capacity taken at construction: nothing is allocated from here on.
        const std::size_t before = buffer_.size();
        const std::size_t take = std::min(left, body_piece - before);
        buffer_.resize(before + take);
        if (const Result<void> read = foundation::read_exactly_at(
                message_.fd.get(), buffer_.data() + before, take, offset);
            !read) {
            return failed(HandoverWrite::Outcome::read_failed, read.error());
        }
        offset += static_cast<std::int64_t>(take);
        left -= take;
        if (left == 0 && (header.body_size == 0 || buffer_.back() != '\n')) {
            buffer_.push_back('\n');
        }
        std::size_t written = 0;
        const Result<void> whole = output_write(out, buffer_, written);
        sent += written;
        if (!whole) {
            return failed(HandoverWrite::Outcome::write_failed, whole.error());
        }
        buffer_.clear();
        if (left == 0) {
            return {};
        }
    }
}

namespace testing_seam {

void set_output_write(OutputWrite call) {
    // A null call puts the normal writer back.
    output_write = call != nullptr ? call : write_all_counted;
}

}  // namespace testing_seam

bool may_wake(const TrustedDir& inbox, const std::vector<std::string>& names, KnownHeaders& known) {
    return std::any_of(names.begin(), names.end(), [&inbox, &known](const std::string& name) {
        if (!is_message_name(name)) {
            return false;
        }
        auto seen = known.find(name);
        if (seen != known.end()) {
            return seen->second.status == SpoolRead::ok && !seen->second.header.deferred;
        }
        const Result<SpooledHeader> spooled = read_spooled_header(inbox, name);
        if (!spooled) {
            return true;  // the hand-over finds out, and reports it
        }
        if (spooled->status == SpoolRead::ok) {
            known.emplace(name, *spooled);
        }
        return spooled->status == SpoolRead::ok && !spooled->header.deferred;
    });
}

namespace {

// Hands over one waiting message. False when the output failed and the hand-over must end.
bool hand_over_one(const Perch& perch, HandledSenders& senders, KnownHeaders& known,
                   const std::string& name, NativeHandle out, HandOver& result) {
    const TrustedDir& inbox = *perch.inbox;
    std::filesystem::path shown = inbox.entry_path(name);
    Result<OpenedMessage> found = open_spooled_message(inbox, name, &known);
    known.erase(name);
    if (!found) {
        warn("cannot read " + shown.string() + " (it stays in the inbox)", found.error());
        ++result.failed;
        return true;
    }
    const OpenedMessage& opened = *found;
    switch (opened.spooled.status) {
        case SpoolRead::gone:
            return true;
        case SpoolRead::corrupt:
        case SpoolRead::foreign:
            report("skrim: set aside " + shown.string() +
                   (opened.spooled.status == SpoolRead::corrupt ? ": it is no message"
                                                                : ": it is not your own file"));
            set_aside(perch.dir, inbox, name);
            return true;
        case SpoolRead::ok:
            break;
    }
    HandoverText text(opened);
    std::string handing = std::string(handing_prefix) + name;
    // The name it is removed under once handed over (below), made before anything goes out.
    const std::string handed = ".handed-" + name + ".tmp";
    if (const Result<void> taken = rename_at(inbox, name, perch.dir, handing); !taken) {
        if (!is_missing(taken.error())) {
            warn("cannot take " + shown.string() + " (it stays in the inbox)", taken.error());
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
    HandoverWrite written = text.write_to(out);
    if (written.outcome != HandoverWrite::Outcome::whole) {
        // Back to the inbox; should that fail, the next hand-over returns it from handing-*.
        static_cast<void>(rename_at(perch.dir, handing, inbox, name));
        const bool unwritten = written.outcome == HandoverWrite::Outcome::write_failed;
        const std::string failure =
            (unwritten ? std::string("cannot write to stdout") : "cannot read " + shown.string()) +
            ": " + written.error.message();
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
    // Renamed first, out of what a later hand-over returns to the inbox: while a reader holds the
    // file (another poll reading its header, a scanner), Windows keeps its removal pending and its
    // name in place, and Wine even lets that name be moved back, dropping the removal, so the
    // message would be handed over again. A temporary name is removed once old, should the
    // removal fail.
    const std::string& removed_name =
        rename_at(perch.dir, handing, perch.dir, handed) ? handed : handing;
    if (const Result<void> removed = remove_file_at(perch.dir, removed_name);
        !removed && !is_missing(removed.error())) {
        warn("cannot remove the handed-over " + perch.dir.entry_path(removed_name).string() +
                 (removed_name == handing ? " (it may be handed over once more)" : ""),
             removed.error());
    }
    ++result.handed;
    return true;
}

}  // namespace

HandOver hand_over_waiting(const Perch& perch, HandledSenders& senders, KnownHeaders& known,
                           NativeHandle out) {
    HandOver result;
    if (!perch.inbox) {
        return result;
    }
    return_unfinished(perch);

    std::vector<std::string> names = message_names(*perch.inbox);
    std::erase_if(known, [&names](const auto& entry) {
        return !std::binary_search(names.begin(), names.end(), entry.first);
    });
    if (!may_wake(*perch.inbox, names, known)) {
        return result;
    }
    for (const std::string& name : names) {
        try {
            if (!hand_over_one(perch, senders, known, name, out, result)) {
                break;
            }
        } catch (const std::bad_alloc&) {
            // Taken before the message was moved: it stays, and a smaller one may still fit.
            warn("cannot read " + perch.inbox->entry_path(name).string() +
                     " (it stays in the inbox)",
                 ErrorCode::of(Failure::out_of_memory));
            ++result.failed;
        }
    }
    return result;
}

}  // namespace skrim
