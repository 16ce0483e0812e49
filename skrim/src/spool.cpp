#include "skrim/spool.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "foundation/read_all.hpp"
#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/file_lock.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/processes.hpp"
#include "testing_seams.hpp"

namespace skrim {

namespace {

constexpr std::string_view suffix = ".msg";
constexpr std::size_t sequence_length = 20;
constexpr std::size_t name_length = sequence_length + 1 + 10 + 1 + 10 + 4;
// The last sequence given out, the boot it was given out in, and the inbox's change stamp right
// after that message went in (dashes until it is in): "<sequence> <boot> <stamp>\n", each field
// of 20 characters, so every record is as long as the one it overwrites.
constexpr char sequence_file[] = "sequence";
constexpr std::size_t field_length = 20;
constexpr std::size_t sequence_record_size = 3 * field_length + 3;
constexpr std::size_t max_sequence_file_size = 128;
constexpr std::string_view not_in_yet = "--------------------";
// Two readings of the boot time closer than this are one boot: the wall clock drifts (NTP slews
// it), and a boot taken for a new one costs only a listing of the inbox.
constexpr long long same_boot_ns = 1'000'000'000;

bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal increment; at the very top the sequence stays and pid and counter decide.
std::string increment(const std::string& sequence) {
    std::string next = sequence;
    for (std::size_t i = next.size(); i-- > 0;) {
        if (next[i] != '9') {
            ++next[i];
            return next;
        }
        next[i] = '0';
    }
    return sequence;
}

// The highest sequence among `names` (spool file names; others are ignored), zeros for none.
std::string highest_sequence(const std::vector<std::string>& names) {
    std::string highest(sequence_length, '0');
    for (const std::string& name : names) {
        if (is_message_name(name) && name.compare(0, sequence_length, highest) > 0) {
            highest = name.substr(0, sequence_length);
        }
    }
    return highest;
}

// The sequences of the messages a poll is handing over count as waiting. The perch directory is
// listed first: a message moved back into the inbox between the two listings is then seen in one.
std::vector<std::string> spool_names_in(const TrustedDir& perch_dir, const TrustedDir& inbox) {
    std::vector<std::string> names;
    for (const std::string& name : directory_entries(perch_dir)) {
        if (name.starts_with(handing_prefix)) {
            names.push_back(name.substr(handing_prefix.size()));
        }
    }
    std::vector<std::string> waiting = directory_entries(inbox);
    names.insert(names.end(), waiting.begin(), waiting.end());
    return names;
}

// A field of digits as a number; nothing when it does not fit.
std::optional<long long> number_of(std::string_view digits) {
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::string field(long long value) {
    char text[field_length + 1];
    std::snprintf(text, sizeof text, "%020lld", value);
    return text;
}

testing_seam::OnPlaced on_placed = nullptr;

// The perch's sequence file, locked exclusively: senders take their sequences one at a time, so
// each is higher than every one given out before, and a send costs the same however long the
// queue.
//
// A sequence is written to the file before the message that bears it goes into the inbox, so a
// sender killed at any point leaves the file at or beyond every sequence in the spool. The file
// is not flushed: a machine that crashes may lose its last records, but it boots again, and the
// file of another boot is not believed. The inbox is listed then, and whenever it changed since
// the last send (a hand-over, a file put there by hand).
class SequenceCounter {
  public:
    SequenceCounter(const TrustedDir& perch_dir, const TrustedDir& inbox)
        : inbox_(inbox),
          lock_(perch_dir, sequence_file, FileLock::Mode::exclusive),
          boot_ns_(boot_time_ns()) {
        std::string stored;
        if (!foundation::read_all(lock_.handle(), stored, max_sequence_file_size)) {
            stored.clear();
        }
        stored_size_ = stored.size();
        const std::string_view record(stored);
        const bool parsed = record.size() == sequence_record_size && record.back() == '\n' &&
                            record[field_length] == ' ' && record[2 * field_length + 1] == ' ' &&
                            all_digits(record.substr(0, field_length)) &&
                            all_digits(record.substr(field_length + 1, field_length));
        std::string last(field_length, '0');
        bool believed = false;
        if (parsed) {
            last = stored.substr(0, field_length);
            const std::optional<long long> boot =
                number_of(record.substr(field_length + 1, field_length));
            believed = boot && std::llabs(*boot - boot_ns_) < same_boot_ns &&
                       record.substr(2 * field_length + 2, field_length) == inbox_stamp();
        }
        next_ = increment(last);
        if (!believed) {
            next_ = std::max(next_, next_sequence(spool_names_in(perch_dir, inbox)));
        }
    }

    // The sequence for the next attempt, each higher than the last, recorded as given out before
    // it is used.
    std::string take() {
        std::string sequence = next_;
        next_ = increment(next_);
        // A file that could not take the record is emptied: the next sender then lists the spool.
        if (!write(sequence, not_in_yet)) {
            static_cast<void>(truncate_file(lock_.handle(), 0));
            stored_size_ = 0;
        }
        return sequence;
    }

    // Records the inbox's stamp now that the message of `sequence` is in, so the next sender need
    // not list the inbox. Best effort: without it the next sender lists the inbox.
    void placed(const std::string& sequence) { static_cast<void>(write(sequence, inbox_stamp())); }

  private:
    bool write(const std::string& sequence, std::string_view stamp) {
        std::string record = sequence;
        record.append(" ").append(field(boot_ns_)).append(" ").append(stamp).append("\n");
        if (!write_at(lock_.handle(), record, 0)) {
            return false;
        }
        // Only a file of an older make is longer; cut once, as a truncation costs a journal entry.
        if (stored_size_ > record.size()) {
            static_cast<void>(
                truncate_file(lock_.handle(), static_cast<std::int64_t>(record.size())));
            stored_size_ = record.size();
        }
        return true;
    }

    std::string inbox_stamp() const {
        const Result<FileInfo> info = examine(inbox_.handle());
        if (!info) {
            throw_system_error("cannot examine " + inbox_.path().string(), info.error());
        }
        return field(info->modified_ns);
    }

    const TrustedDir& inbox_;
    FileLock lock_;
    long long boot_ns_;
    std::size_t stored_size_ = 0;
    std::string next_;
};

}  // namespace

namespace testing_seam {

void set_on_placed(OnPlaced call) {
    on_placed = call;
}

}  // namespace testing_seam

std::string message_name(std::string_view sequence) {
    UniqueNumber unique = next_unique_number();
    // Every field fits its width: pids stay below 2^22.
    char rest[48];
    int length = std::snprintf(rest, sizeof rest, "-%010lld-%010llu.msg", unique.pid,
                               unique.count % 10000000000ull);
    return std::string(sequence) + std::string(rest, static_cast<std::size_t>(length));
}

bool is_message_name(std::string_view name) {
    return name.size() == name_length && name.substr(20, 1) == "-" && name.substr(31, 1) == "-" &&
           name.substr(42) == suffix && all_digits(name.substr(0, 20)) &&
           all_digits(name.substr(21, 10)) && all_digits(name.substr(32, 10));
}

std::string next_sequence(const std::vector<std::string>& names) {
    return increment(highest_sequence(names));
}

void spool_message(const TrustedDir& perch_dir, const TrustedDir& inbox,
                   const OutgoingMessage& message) {
    const std::string header = encode_header(message.sender, message.deferred, message.body.size());
    TemporaryFile temp = create_unique_at(perch_dir, ".incoming-", "", perch_dir.path());
    Result<void> written = message.body.write_after(header, temp.handle());
    if (written) {
        written = flush_to_disk(temp.handle());
    }
    temp.close();
    if (!written) {
        throw_system_error("cannot write " + (perch_dir.path() / temp.name()).string(),
                           written.error());
    }
    {
        SequenceCounter counter(perch_dir, inbox);
        // Put in under the counter's lock, so the order of sequences is the order of arrival.
        for (int attempt = 0;; ++attempt) {
            std::string sequence = counter.take();
            const Result<void> moved =
                move_without_replacing(perch_dir, temp.name(), inbox, message_name(sequence));
            if (moved) {
                temp.keep();
                if (on_placed != nullptr) {
                    on_placed();
                }
                counter.placed(sequence);
                break;
            }
            // Taken: a file put there by hand since the inbox was last listed.
            if (!is_taken(moved.error()) || attempt == 100) {
                throw_system_error("cannot put a message into " + inbox.path().string(),
                                   moved.error());
            }
        }
    }
    // Only a flushed directory entry makes the message findable after a crash.
    if (const Result<void> flushed = flush_to_disk(inbox.handle()); !flushed) {
        throw_system_error("cannot flush " + inbox.path().string() +
                               " to disk; the message may be lost in a crash",
                           flushed.error());
    }
}

std::vector<std::string> message_names(const TrustedDir& inbox) {
    std::vector<std::string> names = directory_entries(inbox);
    std::erase_if(names, [](const std::string& name) { return !is_message_name(name); });
    return names;
}

namespace {

// A spool file open for reading, or what it was found to be instead.
struct Opened {
    foundation::OwnedHandle fd;
    FileInfo info;
    SpoolRead status = SpoolRead::ok;
};

Result<Opened> open_spooled(const TrustedDir& inbox, const std::string& name) {
    Opened opened;
    Result<foundation::OwnedHandle> fd = open_file_at(inbox, name, OpenFor::reading);
    if (!fd) {
        // A symbolic link is no message of ours; everything else may pass.
        if (is_missing(fd.error())) {
            opened.status = SpoolRead::gone;
        } else if (is_link_refusal(fd.error())) {
            opened.status = SpoolRead::foreign;
        } else {
            return fd.error();
        }
        return opened;
    }
    opened.fd = std::move(*fd);
    const Result<FileInfo> info = examine(opened.fd.get());
    if (!info) {
        return info.error();
    }
    opened.info = *info;
    if (info->kind != FileKind::regular || !info->owned_by_caller) {
        opened.status = SpoolRead::foreign;
    }
    return opened;
}

}  // namespace

namespace {

FileStamp stamp_of(const FileInfo& info) {
    return {info.id, info.size, info.modified_ns};
}

}  // namespace

Result<OpenedMessage> open_spooled_message(const TrustedDir& inbox, const std::string& name,
                                           const KnownHeaders* known) {
    Result<Opened> found = open_spooled(inbox, name);
    if (!found) {
        return found.error();
    }
    Opened& opened = *found;
    OpenedMessage result;
    SpooledHeader& spooled = result.spooled;
    spooled.status = opened.status;
    if (opened.status != SpoolRead::ok) {
        return result;
    }
    spooled.stamp = stamp_of(opened.info);
    const auto seen = known != nullptr ? known->find(name) : KnownHeaders::const_iterator{};
    if (known != nullptr && seen != known->end() && seen->second.status == SpoolRead::ok &&
        seen->second.stamp == spooled.stamp) {
        spooled.header = seen->second.header;
        result.fd = std::move(opened.fd);
        return result;
    }
    char prefix[max_header_size];
    const Result<std::size_t> got = read_at(opened.fd.get(), prefix, sizeof prefix, 0);
    if (!got) {
        return got.error();
    }
    auto header = decode_header(std::string_view(prefix, *got));
    if (!header || opened.info.size != header->header_size + header->body_size) {
        spooled.status = SpoolRead::corrupt;
        return result;
    }
    spooled.header = std::move(*header);
    result.fd = std::move(opened.fd);
    return result;
}

Result<SpooledHeader> read_spooled_header(const TrustedDir& inbox, const std::string& name) {
    Result<OpenedMessage> opened = open_spooled_message(inbox, name);
    if (!opened) {
        return opened.error();
    }
    return std::move(opened->spooled);
}

void set_aside(const TrustedDir& perch_dir, const TrustedDir& inbox, const std::string& name) {
    std::string target = std::string(rejected_prefix) + name;
    if (const Result<void> moved = rename_at(inbox, name, perch_dir, target);
        !moved && !is_missing(moved.error())) {
        throw_system_error("cannot move " + inbox.entry_path(name).string() + " out of the inbox",
                           moved.error());
    }
}

}  // namespace skrim
