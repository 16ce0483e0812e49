#include "skrim/spool.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/posix_file.hpp"

namespace skrim {

namespace {

constexpr std::string_view kSuffix = ".msg";
constexpr std::size_t kSequenceLength = 20;
constexpr std::size_t kNameLength = kSequenceLength + 1 + 10 + 1 + 10 + 4;

bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Places `temp` at `target` unless something is there already.
int move_without_replacing(int from_fd, const std::string& temp, int to_fd,
                           const std::string& target) {
    if (::renameat2(from_fd, temp.c_str(), to_fd, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // File systems without RENAME_NOREPLACE: link refuses to replace as well.
    if (::linkat(from_fd, temp.c_str(), to_fd, target.c_str(), 0) != 0) {
        return errno;
    }
    ::unlinkat(from_fd, temp.c_str(), 0);
    return 0;
}

int flush(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// The sequences of the messages a poll is handing over count as waiting.
std::vector<std::string> spool_names_in(int perch_fd, int inbox_fd) {
    std::vector<std::string> names = directory_entries(inbox_fd);
    for (const std::string& name : directory_entries(perch_fd)) {
        if (name.starts_with(kHandingPrefix)) {
            names.push_back(name.substr(kHandingPrefix.size()));
        }
    }
    return names;
}

}  // namespace

std::string message_name(std::string_view sequence) {
    static unsigned long long counter = 0;
    // Every field fits its width: pids stay below 2^22.
    char rest[48];
    int length = std::snprintf(rest, sizeof rest, "-%010lld-%010llu.msg",
                               static_cast<long long>(::getpid()), counter++ % 10000000000ull);
    return std::string(sequence) + std::string(rest, static_cast<std::size_t>(length));
}

bool is_message_name(std::string_view name) {
    return name.size() == kNameLength && name.substr(20, 1) == "-" && name.substr(31, 1) == "-" &&
           name.substr(42) == kSuffix && all_digits(name.substr(0, 20)) &&
           all_digits(name.substr(21, 10)) && all_digits(name.substr(32, 10));
}

std::string next_sequence(const std::vector<std::string>& names) {
    std::string highest(kSequenceLength, '0');
    for (const std::string& name : names) {
        if (is_message_name(name) && name.compare(0, kSequenceLength, highest) > 0) {
            highest = name.substr(0, kSequenceLength);
        }
    }
    // Decimal increment; at the very top the sequence stays and pid and counter decide.
    std::string next = highest;
    for (std::size_t i = next.size(); i-- > 0;) {
        if (next[i] != '9') {
            ++next[i];
            return next;
        }
        next[i] = '0';
    }
    return highest;
}

void spool_message(const TrustedDir& perch_dir, const TrustedDir& inbox, const Message& message) {
    std::string bytes = encode_message(message);
    std::string temp = ".incoming-" + unique_suffix();
    std::filesystem::path shown = perch_dir.path() / temp;
    foundation::FileDescriptor fd =
        open_cloexec_at(perch_dir.fd(), temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!fd.valid()) {
        throw_system_error("cannot create " + shown.string(), errno);
    }
    int error = foundation::write_all(fd.get(), bytes) ? flush(fd.get()) : errno;
    fd.close();
    if (error != 0) {
        ::unlinkat(perch_dir.fd(), temp.c_str(), 0);
        throw_system_error("cannot write " + shown.string(), error);
    }
    for (int attempt = 0;; ++attempt) {
        std::string name;
        try {
            name = message_name(next_sequence(spool_names_in(perch_dir.fd(), inbox.fd())));
        } catch (const SkrimError&) {
            ::unlinkat(perch_dir.fd(), temp.c_str(), 0);
            throw;
        }
        error = move_without_replacing(perch_dir.fd(), temp, inbox.fd(), name);
        if (error == 0) {
            break;
        }
        if (error != EEXIST || attempt == 100) {
            ::unlinkat(perch_dir.fd(), temp.c_str(), 0);
            throw_system_error("cannot put a message into " + inbox.path().string(), error);
        }
    }
    // Only a flushed directory entry makes the message findable after a crash.
    error = flush(inbox.fd());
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
    SpoolRead status = SpoolRead::kOk;
    int error = 0;
};

Opened open_spooled(int inbox_fd, const std::string& name) {
    Opened opened;
    opened.fd = open_cloexec_at(inbox_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!opened.fd.valid()) {
        opened.error = errno;
        // A symbolic link (ELOOP) is no message of ours; everything else may pass.
        opened.status = opened.error == ENOENT  ? SpoolRead::kGone
                        : opened.error == ELOOP ? SpoolRead::kForeign
                                                : SpoolRead::kFailed;
        return opened;
    }
    if (::fstat(opened.fd.get(), &opened.info) != 0) {
        opened.error = errno;
        opened.status = SpoolRead::kFailed;
    } else if (!S_ISREG(opened.info.st_mode) || opened.info.st_uid != ::geteuid()) {
        opened.status = SpoolRead::kForeign;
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
    if (opened.status != SpoolRead::kOk) {
        return result;
    }
    spooled.stamp = stamp_of(opened.info);
    const auto seen = known != nullptr ? known->find(name) : KnownHeaders::const_iterator{};
    if (known != nullptr && seen != known->end() && seen->second.status == SpoolRead::kOk &&
        seen->second.stamp == spooled.stamp) {
        spooled.header = seen->second.header;
        result.fd = std::move(opened.fd);
        return result;
    }
    char prefix[kMaxHeaderSize];
    ssize_t got;
    do {
        got = ::pread(opened.fd.get(), prefix, sizeof prefix, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        spooled.status = SpoolRead::kFailed;
        spooled.error = errno;
        return result;
    }
    auto header = decode_header(std::string_view(prefix, static_cast<std::size_t>(got)));
    if (!header ||
        static_cast<std::size_t>(opened.info.st_size) != header->header_size + header->body_size) {
        spooled.status = SpoolRead::kCorrupt;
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
    std::string target = std::string(kRejectedPrefix) + name;
    if (::renameat(inbox.fd(), name.c_str(), perch_dir.fd(), target.c_str()) != 0 &&
        errno != ENOENT) {
        throw_system_error("cannot move " + (inbox.path() / name).string() + " out of the inbox",
                           errno);
    }
}

}  // namespace skrim
