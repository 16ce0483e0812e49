/*
 * Keeps a perch's record of handled senders, a text file with one id per line, the latest at the
 * end. Looking up a sender streams the file afresh, while noting one works from a copy in memory:
 * a list in order of use plus an index into it. Each note first reloads that copy if the file's
 * identity or size has changed, then does nothing, appends a line, or rewrites the file with fewer
 * ids. Both paths refuse a record that others may write.
 */
#include "skrim/handled_senders.hpp"

#include <optional>
#include <string_view>

#include "foundation/read_all.hpp"
#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

// Others may read the record, but never write it.
constexpr OthersMay believed_others_may = OthersMay::read;

// Calls `line` for every line of the record, streaming: its size is not bounded here.
template <typename Visit>
bool each_line(NativeHandle file, Visit&& line) {
    std::string pending;
    char buffer[65536];
    for (bool more = true; more;) {
        const Result<std::size_t> got = foundation::read_up_to(file, buffer, sizeof buffer);
        if (!got) {
            return false;
        }
        // A short read means the end of the file. A file of exactly 65536 bytes takes a second
        // read, which brings 0 bytes and ends the loop.
        more = *got == sizeof buffer;
        std::string_view chunk(buffer, *got);
        for (std::size_t end; (end = chunk.find('\n')) != std::string_view::npos;) {
            pending.append(chunk.substr(0, end));
            line(pending);
            pending.clear();
            chunk.remove_prefix(end + 1);
        }
        // No id is longer than 64 bytes: a longer line is noise and need not be kept whole.
        if (pending.size() + chunk.size() <= 256) {
            // Carries an unfinished line over to the next chunk, so an id split between two reads
            // is still seen whole.
            pending.append(chunk);
        }
    }
    // The last line counts even without its line feed.
    if (!pending.empty()) {
        line(pending);
    }
    return true;
}

}  // namespace

// False also when the record is missing, cannot be read or is not believed, so a caller cannot
// tell these from an unlisted sender.
bool has_handled_sender(const TrustedDir& perch_dir, const std::string& sender) {
    const Result<foundation::OwnedHandle> fd =
        open_file_at(perch_dir, handled_senders_file, OpenFor::reading);
    if (!fd) {
        return false;
    }
    // A record that someone else wrote, or may write, is not believed.
    const Result<FileInfo> info = examine(fd->get());
    if (!info || file_distrust_reason(*info, believed_others_may)) {
        return false;
    }
    bool found = false;
    // A read error gives false even when the sender was already found.
    return each_line(fd->get(),
                     [&](const std::string& line) { found = found || line == sender; }) &&
           found;
}

void HandledSenders::load_if_changed() {
    std::optional<FileInfo> info;
    if (Result<FileInfo> examined = examine_at(perch_dir_, handled_senders_file)) {
        info = *examined;
    } else if (!is_missing(examined.error())) {
        throw_system_error("cannot examine " + (perch_dir_.path() / handled_senders_file).string(),
                           examined.error());
    }
    // A record that someone else wrote, or may write, is set aside and a new one begun.
    if (info && info->kind == FileKind::regular) {
        if (std::optional<std::string> why = file_distrust_reason(*info, believed_others_may)) {
            set_aside_untrusted(perch_dir_, handled_senders_file, *info, *why);
            info.reset();
        }
    }
    // A missing record counts as a default id and size 0, so its absence is remembered like any
    // other state.
    const FileId id = info ? info->id : FileId{};
    const std::uint64_t size = info ? info->size : 0;
    if (known_ && id == id_ && size == size_) {
        return;
    }
    order_.clear();
    listed_.clear();
    lines_ = 0;
    torn_ = false;
    if (info) {
        const Result<foundation::OwnedHandle> fd =
            open_file_at(perch_dir_, handled_senders_file, OpenFor::reading);
        // Opening may succeed on something that is no regular file; that is reported as
        // is_directory.
        if (!fd || info->kind != FileKind::regular) {
            throw_system_error("cannot read " + (perch_dir_.path() / handled_senders_file).string(),
                               fd ? ErrorCode::of(Failure::is_directory) : fd.error());
        }
        // Repeated ids count as lines but are listed once: A, B, A gives lines_ 3 and the order B,
        // A.
        each_line(fd->get(), [&](const std::string& line) {
            ++lines_;
            touch(line);
        });
        // Starts as a line feed so that an empty or missing record does not count as torn.
        char last = '\n';
        if (size > 0) {
            const Result<std::size_t> got =
                read_at(fd->get(), &last, 1, static_cast<std::int64_t>(size) - 1);
            torn_ = got && *got == 1 && last != '\n';
        }
    }
    known_ = true;
    id_ = id;
    size_ = size;
}

void HandledSenders::touch(const std::string& sender) {
    if (auto found = listed_.find(sender); found != listed_.end()) {
        // Splicing moves the node without invalidating its iterator, so the index entry stays
        // right.
        order_.splice(order_.end(), order_, found->second);
        return;
    }
    listed_.emplace(sender, order_.insert(order_.end(), sender));
    if (order_.size() > max_handled_senders) {
        // The index entry goes first, while the front of the list still holds its key.
        listed_.erase(order_.front());
        order_.pop_front();
    }
}

void HandledSenders::note(const std::string& sender) {
    load_if_changed();
    // An overlong record (from an older writer) is compacted at the next hand-over.
    bool overlong = lines_ > max_handled_senders;
    // Repeated messages from the latest sender cost no write.
    if (!overlong && !order_.empty() && order_.back() == sender) {
        return;
    }
    if (overlong || lines_ >= max_handled_senders) {
        compact(sender);
    } else {
        append(sender);
    }
}

void HandledSenders::append(const std::string& sender) {
    std::filesystem::path shown = perch_dir_.path() / handled_senders_file;
    const Result<foundation::OwnedHandle> fd =
        open_file_at(perch_dir_, handled_senders_file, OpenFor::appending);
    if (!fd) {
        throw_system_error("cannot open " + shown.string(), fd.error());
    }
    // After a torn last line "ann", noting "bob" writes "\nbob\n", so the two ids do not merge
    // into "annbob".
    std::string line = (torn_ ? "\n" : "") + sender + "\n";
    if (const Result<void> written = foundation::write_all(fd->get(), line); !written) {
        // Part of the line may have gone out, so the next note must reload and check again for a
        // torn end.
        known_ = false;
        throw_system_error("cannot write " + shown.string(), written.error());
    }
    const Result<FileInfo> info = examine(fd->get());
    if (!info) {
        // The line is already written, so this is no failure; the next note just reloads.
        known_ = false;
        return;
    }
    touch(sender);
    ++lines_;
    torn_ = false;
    // Taken after the write, so that this append does not look like a change at the next note.
    id_ = info->id;
    size_ = info->size;
}

void HandledSenders::compact(const std::string& sender) {
    // Keep the most recently handled half, so a rewrite happens at most once per
    // max_handled_senders / 2 hand-overs.
    touch(sender);
    // The sender was just moved to the end, so it survives the trimming. With a maximum of 8, a
    // full list would keep its last 4.
    while (order_.size() > max_handled_senders / 2) {
        listed_.erase(order_.front());
        order_.pop_front();
    }
    std::string content;
    for (const std::string& id : order_) {
        content.append(id).push_back('\n');
    }
    // Cleared before the file is replaced: the list is already trimmed, and if the replacement
    // throws, it no longer matches the file and must be reloaded.
    known_ = false;
    lines_ = order_.size();
    replace_file_at(perch_dir_, handled_senders_file, content,
                    perch_dir_.path() / handled_senders_file);
    // The replaced file may have a new identity, so it is examined by name. If that fails, known_
    // stays false and the next note reloads.
    if (const Result<FileInfo> info = examine_at(perch_dir_, handled_senders_file)) {
        known_ = true;
        torn_ = false;
        id_ = info->id;
        size_ = info->size;
    }
}

}  // namespace skrim
