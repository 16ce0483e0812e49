#include "spool.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "errors.hpp"
#include "posix_file.hpp"

namespace skrim {

namespace {

constexpr std::string_view kSuffix = ".msg";
constexpr std::size_t kNameLength = 20 + 1 + 10 + 1 + 10 + 4;

bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Places `temp` at `target` unless something is there already.
int move_without_replacing(const std::filesystem::path& temp, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // File systems without RENAME_NOREPLACE: link refuses to replace as well.
    if (::link(temp.c_str(), target.c_str()) != 0) {
        return errno;
    }
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

std::string new_message_name() {
    static std::atomic<unsigned long long> counter{0};
    static std::atomic<unsigned long long> last_nanos{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto nanos = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
                 static_cast<unsigned long long>(now.tv_nsec);
    // Never go back within one process, even if the clock does.
    unsigned long long previous = last_nanos.load();
    unsigned long long chosen;
    do {
        chosen = nanos > previous ? nanos : previous + 1;
    } while (!last_nanos.compare_exchange_weak(previous, chosen));
    nanos = chosen;
    // Every field fits its width: 2^64 has 20 digits, pids stay below 2^22.
    char name[96];
    int length =
        std::snprintf(name, sizeof name, "%020llu-%010lld-%010llu.msg", nanos,
                      static_cast<long long>(::getpid()), counter.fetch_add(1) % 10000000000ull);
    return {name, static_cast<std::size_t>(length)};
}

bool is_message_name(std::string_view name) {
    return name.size() == kNameLength && name.substr(20, 1) == "-" && name.substr(31, 1) == "-" &&
           name.substr(42) == kSuffix && all_digits(name.substr(0, 20)) &&
           all_digits(name.substr(21, 10)) && all_digits(name.substr(32, 10));
}

void spool_message(const std::filesystem::path& perch_dir, const Message& message) {
    std::string bytes = encode_message(message);
    std::string name = new_message_name();
    std::filesystem::path temp = perch_dir / (".incoming-" + name);
    UniqueFd fd = open_cloexec(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!fd.valid()) {
        throw_system_error("cannot create " + temp.string(), errno);
    }
    if (!write_all(fd.get(), bytes)) {
        int error = errno;
        ::unlink(temp.c_str());
        throw_system_error("cannot write " + temp.string(), error);
    }
    fd = UniqueFd();
    for (int attempt = 0;; ++attempt) {
        int error = move_without_replacing(temp, perch_dir / "inbox" / name);
        if (error == 0) {
            return;
        }
        if (error != EEXIST || attempt == 100) {
            ::unlink(temp.c_str());
            throw_system_error("cannot put a message into " + (perch_dir / "inbox").string(),
                               error);
        }
        name = new_message_name();
    }
}

std::vector<std::string> message_names(int inbox_fd) {
    std::vector<std::string> names = directory_entries(inbox_fd);
    std::erase_if(names, [](const std::string& name) { return !is_message_name(name); });
    return names;
}

SpooledMessage read_spooled_message(int inbox_fd, const std::string& name) {
    UniqueFd fd = open_cloexec_at(inbox_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd.valid()) {
        return {errno == ENOENT ? SpoolRead::kGone : SpoolRead::kCorrupt, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kMaxHeaderSize + kMaxBodySize) {
        return {SpoolRead::kCorrupt, {}};
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    if (!read_to_end(fd.get(), bytes, kMaxHeaderSize + kMaxBodySize)) {
        return {SpoolRead::kCorrupt, {}};
    }
    auto message = decode_message(bytes);
    if (!message) {
        return {SpoolRead::kCorrupt, {}};
    }
    return {SpoolRead::kOk, std::move(*message)};
}

SpooledHeader read_spooled_header(int inbox_fd, const std::string& name) {
    UniqueFd fd = open_cloexec_at(inbox_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd.valid()) {
        return {errno == ENOENT ? SpoolRead::kGone : SpoolRead::kCorrupt, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {SpoolRead::kCorrupt, {}};
    }
    char prefix[kMaxHeaderSize];
    ssize_t got;
    do {
        got = ::pread(fd.get(), prefix, sizeof prefix, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return {SpoolRead::kCorrupt, {}};
    }
    auto header = decode_header(std::string_view(prefix, static_cast<std::size_t>(got)));
    if (!header ||
        static_cast<std::size_t>(info.st_size) != header->header_size + header->body_size) {
        return {SpoolRead::kCorrupt, {}};
    }
    return {SpoolRead::kOk, std::move(*header)};
}

void set_aside_corrupt(int inbox_fd, const std::string& name) {
    std::string target = "../rejected-" + name;
    if (::renameat(inbox_fd, name.c_str(), inbox_fd, target.c_str()) != 0 && errno != ENOENT) {
        throw_system_error("cannot move the broken message " + name + " out of the inbox", errno);
    }
}

void remove_spooled(int inbox_fd, const std::string& name) {
    if (::unlinkat(inbox_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
        throw_system_error("cannot remove the handed-over message " + name, errno);
    }
}

}  // namespace skrim
