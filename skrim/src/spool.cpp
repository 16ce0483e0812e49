#include "skrim/spool.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/file_lock.hpp"
#include "skrim/os_calls.hpp"
#include "skrim/posix_file.hpp"

namespace skrim {

namespace {

constexpr std::string_view suffix = ".msg";
constexpr std::size_t sequence_length = 20;
constexpr std::size_t name_length = sequence_length + 1 + 10 + 1 + 10 + 4;
// The last sequence given out, and the inbox's change stamp right after it went in.
constexpr char sequence_file[] = "sequence";
constexpr std::size_t max_sequence_file_size = 128;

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
std::vector<std::string> spool_names_in(int perch_fd, int inbox_fd) {
    std::vector<std::string> names;
    for (const std::string& name : directory_entries(perch_fd)) {
        if (name.starts_with(handing_prefix)) {
            names.push_back(name.substr(handing_prefix.size()));
        }
    }
    std::vector<std::string> waiting = directory_entries(inbox_fd);
    names.insert(names.end(), waiting.begin(), waiting.end());
    return names;
}

// The perch's sequence file, locked exclusively: senders take their sequences one at a time, so
// each is higher than every one given out before, and a send costs the same however long the
// queue. The inbox is listed only when it changed since the last send (a hand-over, a file put
// there by hand, or a sequence file that a crash left behind).
class SequenceCounter {
  public:
    SequenceCounter(const TrustedDir& perch_dir, const TrustedDir& inbox)
        : inbox_(inbox), lock_(perch_dir, sequence_file, FileLock::Mode::exclusive) {
        std::string stored;
        if (!read_to_end(lock_.fd(), stored, max_sequence_file_size)) {
            stored.clear();
        }
        stored_size_ = stored.size();
        // "<sequence> <stamp>\n"
        std::string last(sequence_length, '0');
        std::string stamp;
        if (stored.size() > sequence_length + 1 && stored.back() == '\n' &&
            all_digits(std::string_view(stored).substr(0, sequence_length)) &&
            stored[sequence_length] == ' ') {
            last = stored.substr(0, sequence_length);
            stamp = stored.substr(sequence_length + 1, stored.size() - sequence_length - 2);
        }
        next_ = increment(last);
        if (stamp.empty() || stamp != inbox_stamp()) {
            next_ = std::max(next_, next_sequence(spool_names_in(perch_dir.fd(), inbox.fd())));
        }
    }

    // The sequence for the next attempt; each call gives a higher one.
    std::string take() {
        std::string sequence = next_;
        next_ = increment(next_);
        return sequence;
    }

    // Records the sequences given out, with the inbox's stamp now that the message is in.
    void store(const std::string& last_used) {
        std::string line = last_used + " " + inbox_stamp() + "\n";
        // Best effort: a sequence file that was not written makes the next sender list the inbox.
        // A truncation costs a journal entry, so it is made only when the file must shrink.
        if (::pwrite(lock_.fd(), line.data(), line.size(), 0) !=
            static_cast<ssize_t>(line.size())) {
            static_cast<void>(::ftruncate(lock_.fd(), 0));
        } else if (line.size() < stored_size_) {
            static_cast<void>(::ftruncate(lock_.fd(), static_cast<off_t>(line.size())));
        }
    }

  private:
    std::string inbox_stamp() const {
        struct stat info {};
        if (::fstat(inbox_.fd(), &info) != 0) {
            throw_system_error("cannot examine " + inbox_.path().string(), errno);
        }
        return std::to_string(modified_ns(info));
    }

    const TrustedDir& inbox_;
    FileLock lock_;
    std::size_t stored_size_ = 0;
    std::string next_;
};

}  // namespace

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

void spool_message(const TrustedDir& perch_dir, const TrustedDir& inbox, const Message& message) {
    std::string bytes = encode_message(message);
    auto [fd, temp] = create_unique_at(perch_dir.fd(), ".incoming-", "", perch_dir.path());
    std::filesystem::path shown = perch_dir.path() / temp;
    int error = foundation::write_all(fd.get(), bytes) ? flush_to_disk(fd.get()) : errno;
    fd.close();
    if (error != 0) {
        ::unlinkat(perch_dir.fd(), temp.c_str(), 0);
        throw_system_error("cannot write " + shown.string(), error);
    }
    {
        std::optional<SequenceCounter> counter;
        try {
            counter.emplace(perch_dir, inbox);
        } catch (const SkrimError&) {
            ::unlinkat(perch_dir.fd(), temp.c_str(), 0);
            throw;
        }
        // Put in under the counter's lock, so the order of sequences is the order of arrival.
        for (int attempt = 0;; ++attempt) {
            std::string sequence = counter->take();
            error =
                move_without_replacing(perch_dir.fd(), temp, inbox.fd(), message_name(sequence));
            if (error == 0) {
                counter->store(sequence);
                break;
            }
            // EEXIST: a file put there by hand since the inbox was last listed.
            if (error != EEXIST || attempt == 100) {
                ::unlinkat(perch_dir.fd(), temp.c_str(), 0);
                throw_system_error("cannot put a message into " + inbox.path().string(), error);
            }
        }
    }
    // Only a flushed directory entry makes the message findable after a crash.
    error = flush_to_disk(inbox.fd());
    if (error != 0) {
        throw_system_error("cannot flush " + inbox.path().string() +
                               " to disk; the message may be lost in a crash",
                           error);
    }
}

std::vector<std::string> message_names(int inbox_fd) {
    std::vector<std::string> names = directory_entries(inbox_fd);
    std::erase_if(names, [](const std::string& name) { return !is_message_name(name); });
    return names;
}

namespace {

// Opens a spool file for reading; on failure the status to report.
struct Opened {
    foundation::FileDescriptor fd;
    struct stat info {};
    SpoolRead status = SpoolRead::ok;
    int error = 0;
};

Opened open_spooled(int inbox_fd, const std::string& name) {
    Opened opened;
    opened.fd = open_cloexec_at(inbox_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!opened.fd.valid()) {
        opened.error = errno;
        // A symbolic link is no message of ours; everything else may pass.
        opened.status = opened.error == ENOENT          ? SpoolRead::gone
                        : is_link_refusal(opened.error) ? SpoolRead::foreign
                                                        : SpoolRead::failed;
        return opened;
    }
    if (::fstat(opened.fd.get(), &opened.info) != 0) {
        opened.error = errno;
        opened.status = SpoolRead::failed;
    } else if (!S_ISREG(opened.info.st_mode) || opened.info.st_uid != ::geteuid()) {
        opened.status = SpoolRead::foreign;
    }
    return opened;
}

}  // namespace

namespace {

FileStamp stamp_of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, modified_ns(info)};
}

}  // namespace

OpenedMessage open_spooled_message(int inbox_fd, const std::string& name,
                                   const KnownHeaders* known) {
    Opened opened = open_spooled(inbox_fd, name);
    OpenedMessage result;
    SpooledHeader& spooled = result.spooled;
    spooled.status = opened.status;
    spooled.error = opened.error;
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
    ssize_t got;
    do {
        got = ::pread(opened.fd.get(), prefix, sizeof prefix, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        spooled.status = SpoolRead::failed;
        spooled.error = errno;
        return result;
    }
    auto header = decode_header(std::string_view(prefix, static_cast<std::size_t>(got)));
    if (!header ||
        static_cast<std::size_t>(opened.info.st_size) != header->header_size + header->body_size) {
        spooled.status = SpoolRead::corrupt;
        return result;
    }
    spooled.header = std::move(*header);
    result.fd = std::move(opened.fd);
    return result;
}

SpooledHeader read_spooled_header(int inbox_fd, const std::string& name) {
    return std::move(open_spooled_message(inbox_fd, name).spooled);
}

void set_aside(const TrustedDir& perch_dir, const TrustedDir& inbox, const std::string& name) {
    std::string target = std::string(rejected_prefix) + name;
    if (::renameat(inbox.fd(), name.c_str(), perch_dir.fd(), target.c_str()) != 0 &&
        errno != ENOENT) {
        throw_system_error("cannot move " + (inbox.path() / name).string() + " out of the inbox",
                           errno);
    }
}

}  // namespace skrim
