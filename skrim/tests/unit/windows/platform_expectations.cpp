/*
 * Supplies the Windows side of what tests expect or need from the platform: a mode, two error
 * codes, setting a modification time and capturing stderr. The capture points the process's
 * standard error handle at a file, and text() puts the old handle back before reading that file.
 */
#include "platform_expectations.hpp"

#include <windows.h>
// After windows.h, whose types it uses.
#include <gtest/gtest.h>

#include "foundation/windows/wide_text.hpp"
#include "skrim/os/files.hpp"

namespace skrim {

std::uint32_t private_file_permissions() {
    return 0700;
}

int short_read_error() {
    return ERROR_HANDLE_EOF;
}

int disk_full_error() {
    return ERROR_DISK_FULL;
}

void set_modified(const std::filesystem::path& path, long long ns) {
    // FILETIME counts 100 ns ticks since 1601; the epoch is 11,644,473,600 s later.
    constexpr long long epoch_ticks = 116'444'736'000'000'000;
    // One second after the epoch, ns = 1'000'000'000, adds 10'000'000 ticks; anything under 100 ns
    // is dropped. FILETIME takes the low 32 bits first, then the high.
    const auto ticks = static_cast<unsigned long long>(ns / 100 + epoch_ticks);
    FILETIME stamp{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // Backup semantics open a directory too; the link itself, not what it leads to.
    foundation::OwnedHandle file(::CreateFileW(
        foundation::windows::extended_path(path).c_str(), FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // A fatal assertion returns from this helper only; the calling test goes on.
    ASSERT_TRUE(file.valid()) << path << ": " << ::GetLastError();
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &stamp))
        << path << ": " << ::GetLastError();
}

CapturedStderr::CapturedStderr(const std::filesystem::path& file)
    : file_(file), previous_(::GetStdHandle(STD_ERROR_HANDLE)) {
    held_ = foundation::OwnedHandle(
        ::CreateFileW(foundation::windows::extended_path(file).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      CREATE_ALWAYS, 0, nullptr));
    capturing_ = held_.valid() && ::SetStdHandle(STD_ERROR_HANDLE, held_.get());
    EXPECT_TRUE(capturing_) << "stderr was not captured: " << ::GetLastError();
}

void CapturedStderr::restore() {
    // The old handle goes back before held_ closes, so the standard handle never names a closed
    // one. Clearing the flag makes a repeated call do nothing.
    if (capturing_) {
        ::SetStdHandle(STD_ERROR_HANDLE, previous_);
        held_.close();
        capturing_ = false;
    }
}

std::string CapturedStderr::text() {
    restore();
    return read_small_file(file_, 1 << 20).value_or("");
}

}  // namespace skrim
