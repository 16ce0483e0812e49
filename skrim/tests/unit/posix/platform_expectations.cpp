/*
 * Gives tests the POSIX side of their expectations: permission bits, error numbers, a way to set a
 * modification time, and a capture that points stderr at a file until it is restored.
 */
#include "platform_expectations.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "skrim/os/files.hpp"

namespace skrim {

std::uint32_t private_file_permissions() {
    return 0600;
}

int short_read_error() {
    return EIO;
}

int disk_full_error() {
    return ENOSPC;
}

void set_modified(const std::filesystem::path& path, long long ns) {
    // 1'500'000'000 ns splits into 1 s and 500'000'000 ns.
    const timespec stamp{static_cast<time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
    // The access time stays as it was.
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

CapturedStderr::CapturedStderr(const std::filesystem::path& file)
    : file_(file), held_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)), previous_(STDERR_FILENO) {
    foundation::OwnedHandle sink(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // `sink` closes when the constructor ends; descriptor 2 still keeps the file open.
    capturing_ = held_.valid() && sink.valid() && ::dup2(sink.get(), previous_) >= 0;
    EXPECT_TRUE(capturing_) << "stderr was not captured";
}

void CapturedStderr::restore() {
    // Makes a second call, such as text() after restore(), do nothing.
    if (capturing_) {
        ::dup2(held_.get(), previous_);
        held_.close();
        capturing_ = false;
    }
}

std::string CapturedStderr::text() {
    // Reading ends the capture: later stderr output no longer reaches the file.
    restore();
    return read_small_file(file_, 1 << 20).value_or("");
}

}  // namespace skrim
