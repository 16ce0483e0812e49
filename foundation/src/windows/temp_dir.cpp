#include "foundation/temp_dir.hpp"

#include <windows.h>

#include <random>
#include <string>

#include "foundation/system_error.hpp"
#include "foundation/windows/retry.hpp"
#include "foundation/windows/wide_text.hpp"

namespace foundation {
namespace {

using windows::is_transient;

// GetTempPath's folder (from TMP, TEMP or the user's profile) with its long names: a short
// 8.3 name such as RUNNER~1 would show in every path the suite prints.
std::wstring temporary_root() {
    std::wstring root(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(root.size()), root.data());
    if (length == 0) {
        throw SystemError::last();
    }
    root.resize(length);
    std::wstring long_root(32768, L'\0');
    length = GetLongPathNameW(root.c_str(), long_root.data(), static_cast<DWORD>(long_root.size()));
    if (length != 0 && length < long_root.size()) {
        long_root.resize(length);
        root = long_root;
    }
    if (!root.empty() && root.back() != L'\\') {
        root += L'\\';
    }
    return root;
}

std::wstring random_name() {
    static constexpr wchar_t alphabet[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 2);
    std::wstring name = L".tmp";
    for (int i = 0; i < 6; ++i) {
        name += alphabet[pick(generator)];
    }
    return name;
}

// A directory whose last entries are still being deleted (pending until whoever holds them lets
// go) refuses to go for as long: in a removal that passes too, as a conflict does.
bool passes_in_removal(ErrorCode error) noexcept {
    return is_transient(error) || error.number() == ERROR_DIR_NOT_EMPTY;
}

// Runs the removal `step` (true when done, false with GetLastError) until it is done, tried
// again while what stops it passes; an entry gone already is removed.
template <class Step>
bool with_retries(Step step) {
    return windows::retry_while(
               passes_in_removal,
               [&] {
                   if (step()) {
                       return Result<void>();
                   }
                   const ErrorCode error = ErrorCode::last();
                   const auto number = static_cast<DWORD>(error.number());
                   if (number == ERROR_FILE_NOT_FOUND || number == ERROR_PATH_NOT_FOUND) {
                       return Result<void>();  // gone already
                   }
                   return Result<void>(error);
               })
        .has_value();
}

// Deletes the directory and all it holds; false when something stayed. A link (a junction or a
// symbolic link) is deleted itself; what it points to is never entered.
bool remove_tree(const std::wstring& directory) {
    bool emptied = true;
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = directory + L"\\*";
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = directory + L"\\" + name;
            const DWORD attributes = entry.dwFileAttributes;
            const bool is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            }
            bool removed = false;
            if (is_directory && !is_link) {
                removed = remove_tree(path);
            } else if (is_directory) {
                removed = with_retries([&] { return RemoveDirectoryW(path.c_str()) != FALSE; });
            } else {
                removed = with_retries([&] { return DeleteFileW(path.c_str()) != FALSE; });
            }
            emptied = emptied && removed;
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // What stayed inside keeps the directory: no point in waiting for it.
    return emptied ? with_retries([&] { return RemoveDirectoryW(directory.c_str()) != FALSE; })
                   : RemoveDirectoryW(directory.c_str()) != FALSE;
}

}  // namespace

TempDir TempDir::create() {
    const std::wstring root = temporary_root();
    for (int attempt = 0;; ++attempt) {
        const std::wstring path = root + random_name();
        if (CreateDirectoryW(windows::extended_path(path).c_str(), nullptr)) {
            return TempDir(std::filesystem::path(path));
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS || attempt == 100) {
            throw SystemError(static_cast<int>(error));
        }
    }
}

void TempDir::remove() noexcept {
    if (path_.empty()) {
        return;
    }
    try {
        remove_tree(windows::extended_path(path_));
    } catch (...) {  // NOLINT(bugprone-empty-catch): errors while deleting are ignored
    }
    path_.clear();
}

}  // namespace foundation
