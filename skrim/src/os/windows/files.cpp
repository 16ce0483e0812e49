#include "skrim/os/files.hpp"

#include <windows.h>
// After windows.h, whose types it uses.
#include <winternl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <thread>

#include "foundation/read_all.hpp"
#include "foundation/windows/wide_text.hpp"
#include "os/temporary_file_backend.hpp"
#include "os/windows/testing_seams.hpp"
#include "os/windows/windows_calls.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
    // The casts matter since toupper is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Opens the entry `name` of `dir` as it is; a link there is refused (ERROR_STOPPED_ON_SYMLINK)
// unless `links_too`.
Result<foundation::OwnedHandle> open_entry(const TrustedDir& dir, const std::string& name,
                                           DWORD access, DWORD disposition,
                                           bool links_too = false) {
    Result<foundation::OwnedHandle> file =
        open_path(path_in(dir, name), access | READ_CONTROL | FILE_READ_ATTRIBUTES, disposition, 0,
                  disposition == OPEN_EXISTING ? nullptr : private_attributes());
    if (!file || links_too) {
        return file;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(file->get(), FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return ErrorCode(error_stopped_on_symlink);
    }
    return file;
}

// `own`: only a file of the caller's is read.
std::optional<std::string> read_small(const Result<foundation::OwnedHandle>& file,
                                      std::size_t max_size, bool own) {
    if (!file) {
        return std::nullopt;
    }
    const Result<FileInfo> info = file_info_of(file->get(), WithId::no);
    if (!info || info->kind != FileKind::regular || (own && !info->owned_by_caller) ||
        info->size > max_size) {
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(info->size));
    if (!foundation::read_all(file->get(), content, max_size)) {
        return std::nullopt;
    }
    return content;
}

std::vector<std::string> entries_at(const std::wstring& dir_path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW((dir_path + L"\\*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        throw_system_error("cannot list a directory", ErrorCode::last());
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(foundation::windows::narrow(name));
        }
    } while (::FindNextFileW(search, &found));
    const ErrorCode error = ErrorCode::last();
    ::FindClose(search);
    if (error.number() != ERROR_NO_MORE_FILES) {
        throw_system_error("cannot list a directory", error);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Result<void> delete_path(const std::wstring& path) {
    return retry_transient(
        [&] { return foundation::ok_or_last_error(::DeleteFileW(path.c_str())); });
}

Result<void> remove_directory_path(const std::wstring& path) {
    return retry_transient(
        [&] { return foundation::ok_or_last_error(::RemoveDirectoryW(path.c_str())); });
}

// Whether a file (not a directory) is at `path`.
bool names_a_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Moves the file at `source` over the one at `target` with POSIX semantics: false where the
// system or the file system has none, or the move fails all the same.
bool replace_with_posix_semantics(const std::wstring& source, const std::wstring& target) {
    const foundation::OwnedHandle file(::CreateFileW(source.c_str(), DELETE | SYNCHRONIZE,
                                                     share_all, nullptr, OPEN_EXISTING,
                                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file.valid() && rename_open_file(file.get(), target, AtTarget::replace_posix);
}

// The test's refusals of a move that replaces (testing_seams.hpp).
testing_seam::InjectFailure refuse_replacing = nullptr;

// The directory of an open handle, as an extended path.
std::wstring path_of(HANDLE dir) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // On success the length excludes the terminating null; when the buffer is too small it is
        // the size needed, null included. A path of 300 characters first answers 301, the buffer
        // grows to that, and the second call answers 300. It is a loop because the directory may
        // be renamed to something longer in between.
        const DWORD length =
            ::GetFinalPathNameByHandleW(dir, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

}  // namespace

// Returns why Windows could not keep a file under this name, or nothing when it could. An empty
// name gets no refusal here.
std::optional<std::string> name_refusal(std::string_view name) {
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return "Windows does not keep a trailing '.' or space in a file name";
    }
    // Device names, whatever follows a dot and whatever the case.
    const std::string_view stem = name.substr(0, name.find('.'));
    static constexpr std::array<std::string_view, 4> devices = {"CON", "PRN", "AUX", "NUL"};
    bool reserved = std::any_of(devices.begin(), devices.end(), [&](std::string_view device) {
        return equal_ignoring_case(stem, device);
    });
    // "com1.log" has the stem "com1" and is refused. "COM0" fails the digit test and "COM10" the
    // length test, so both pass.
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
        reserved = reserved || equal_ignoring_case(stem.substr(0, 3), "COM") ||
                   equal_ignoring_case(stem.substr(0, 3), "LPT");
    }
    if (reserved) {
        return "Windows keeps the name " + std::string(stem) +
               " for a device (CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with any extension)";
    }
    return std::nullopt;
}

Result<FileInfo> examine(NativeHandle file) {
    return file_info_of(file);
}

Result<FileInfo> examine_path(const std::filesystem::path& path) {
    const Result<foundation::OwnedHandle> file =
        open_path(wide_path(path), READ_CONTROL | FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (!file) {
        return file.error();
    }
    return file_info_of(file->get());
}

Result<FileInfo> examine_at(const TrustedDir& dir, const std::string& name) {
    const Result<foundation::OwnedHandle> file = open_entry(dir, name, 0, OPEN_EXISTING, true);
    if (!file) {
        return file.error();
    }
    return file_info_of(file->get());
}

std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t max_size) {
    // The user's own file, which may be a link: followed.
    foundation::OwnedHandle file;
    const std::wstring wide = wide_path(path);
    const Result<void> opened = retry_transient([&] {
        file = foundation::OwnedHandle(::CreateFileW(wide.c_str(), GENERIC_READ, share_all, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
        return foundation::ok_or_last_error(file.valid());
    });
    if (!opened) {
        return std::nullopt;
    }
    return read_small(std::move(file), max_size, false);
}

std::vector<std::string> directory_entries(const TrustedDir& dir) {
    return entries_at(wide_path(dir.path()));
}

std::optional<std::string> read_small_file_at(const TrustedDir& dir, const std::string& name,
                                              std::size_t max_size) {
    return read_small(open_entry(dir, name, GENERIC_READ, OPEN_EXISTING), max_size, true);
}

void create_file_if_missing_at(const TrustedDir& dir, const std::string& name,
                               const std::filesystem::path& shown) {
    if (const Result<foundation::OwnedHandle> file =
            open_entry(dir, name, GENERIC_READ, OPEN_ALWAYS);
        !file) {
        throw_system_error("cannot create " + shown.string(), file.error());
    }
}

bool entry_exists_at(const TrustedDir& dir, const std::string& name) {
    // Attributes are those of the entry itself, so a link counts even when its target is gone.
    return ::GetFileAttributesW(path_in(dir, name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<void> remove_file_at(const TrustedDir& dir, const std::string& name) {
    const std::wstring path = path_in(dir, name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // DeleteFileW removes a link to a file; a directory (or a link to one) is not a file here.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ErrorCode::of(Failure::is_directory);
    }
    return delete_path(path);
}

Result<void> remove_empty_dir_at(const TrustedDir& dir, const std::string& name) {
    return remove_directory_path(path_in(dir, name));
}

Result<void> rename_at(const TrustedDir& from_dir, const std::string& from,
                       const TrustedDir& to_dir, const std::string& to) {
    const std::wstring source = path_in(from_dir, from);
    const std::wstring target = path_in(to_dir, to);
    // Windows refuses to replace a file that another process has open, even one that shares its
    // deletion as skrim's own readers do (a `list --verbose` reading a record), as access denied.
    // POSIX semantics replace it all the same where the system has them; elsewhere (Wine, FAT,
    // Windows before 10 1607) the reader is waited for as a passing conflict.
    const auto passing = [&](ErrorCode error) {
        return is_transient(error) ||
               (error.number() == ERROR_ACCESS_DENIED && names_a_file(target));
    };
    return retry_while(passing, [&]() -> Result<void> {
        if (refuse_replacing != nullptr) {
            if (const DWORD refused = refuse_replacing(); refused != 0) {
                return ErrorCode(static_cast<int>(refused));
            }
        }
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return {};
        }
        const ErrorCode error = ErrorCode::last();
        if (error.number() != ERROR_ACCESS_DENIED || !names_a_file(target)) {
            return error;
        }
        if (replace_with_posix_semantics(source, target)) {
            return {};
        }
        return error;
    });
}

namespace {

// What stopped the removal of a tree: the error (0: nothing), and whether it may pass by itself
// (a file being deleted, or held a moment by another process; a directory not empty yet).
struct Stop {
    int error = 0;
    bool passing = false;
};

// The stop of a call that just failed, read before any other call.
Stop failed() {
    const ErrorCode error = ErrorCode::last();
    return {error.number(), is_transient(error) || is_taken(error)};
}

bool is_missing_now() {
    return is_missing(ErrorCode::last());
}

Stop empty_directory(const std::wstring& path, int depth);

// Removes the entry at `path` with one try, emptying it first if it is a directory (a link is
// removed, never followed). An entry that vanished meanwhile is gone.
Stop remove_entry(const std::wstring& path, int depth) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return is_missing_now() ? Stop{} : failed();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return ::DeleteFileW(path.c_str()) || is_missing_now() ? Stop{} : failed();
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        if (const Stop stop = empty_directory(path, depth + 1); stop.error != 0) {
            return stop;
        }
    }
    return ::RemoveDirectoryW(path.c_str()) || is_missing_now() ? Stop{} : failed();
}

// Empties the directory at `path`, depth first. A directory that is gone meanwhile is empty.
Stop empty_directory(const std::wstring& path, int depth) {
    if (depth > 32) {
        return {ERROR_CANT_RESOLVE_FILENAME};
    }
    std::vector<std::string> names;
    try {
        names = entries_at(path);
    } catch (const SkrimError&) {
        const ErrorCode error = ErrorCode::last();
        return is_missing(error)
                   ? Stop{}
                   : Stop{error.number() != 0 ? error.number() : int{ERROR_CANT_ACCESS_FILE}};
    }
    for (const std::string& name : names) {
        if (const Stop stop = remove_entry(path + L"\\" + foundation::windows::wide(name), depth);
            stop.error != 0) {
            return stop;
        }
    }
    return {};
}

}  // namespace

void remove_tree_at(const TrustedDir& parent, const std::string& name,
                    const std::filesystem::path& shown) {
    const std::wstring path = path_in(parent, name);
    // A poll that is handing over may still add a file while the tree goes, and what another
    // process has open may be on its way out (deleted, its name kept until it is let go) or held
    // for a moment: passes settle that, 1, 2, 4 ... ms apart for about two seconds in all, the
    // time one passing conflict is given (not that for each file and each pass). What stays is
    // reported; in the trash it waits for the next removal.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const ErrorCode error = ErrorCode::last();
            if (is_missing(error)) {
                return;
            }
            throw_system_error("cannot open " + shown.string(), error);
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            throw SkrimError(exit_failure, "refusing to use " + shown.string() +
                                               ": it is not a directory of its own");
        }
        Stop stop = empty_directory(path, 0);
        if (stop.error == 0) {
            if (::RemoveDirectoryW(path.c_str()) || is_missing_now()) {
                return;
            }
            stop = failed();
        }
        if (!stop.passing || std::chrono::steady_clock::now() + pause > give_up) {
            throw_system_error("cannot remove " + shown.string(), ErrorCode(stop.error));
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

Result<foundation::OwnedHandle> open_file_at(const TrustedDir& dir, const std::string& name,
                                             OpenFor how) {
    if (how == OpenFor::appending) {
        // Append data alone: every write goes to the end, whatever offset it names.
        return open_entry(dir, name, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    }
    return open_entry(dir, name, GENERIC_READ, OPEN_EXISTING);
}

Result<std::size_t> read_at(NativeHandle file, char* buffer, std::size_t size,
                            std::int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
    if (!::ReadFile(file, buffer, wanted, &got, &at)) {
        const ErrorCode error = ErrorCode::last();
        if (error.number() == ERROR_HANDLE_EOF) {
            return std::size_t{0};
        }
        return error;
    }
    return std::size_t{got};
}

Result<void> write_at(NativeHandle file, std::string_view bytes, std::int64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        DWORD put = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        if (!::WriteFile(file, bytes.data(), wanted, &put, &at)) {
            return ErrorCode::last();
        }
        if (put == 0) {
            return ErrorCode(ERROR_WRITE_FAULT);
        }
        bytes.remove_prefix(put);
        offset += put;
    }
    return {};
}

Result<void> truncate_file(NativeHandle file, std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return foundation::ok_or_last_error(
        ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0);
}

namespace {

std::optional<std::int64_t> position_of(HANDLE file) {
    LARGE_INTEGER at{};
    // A move by zero from the current position changes nothing and reports where the handle
    // stands.
    if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
        return std::nullopt;
    }
    return at.QuadPart;
}

std::optional<std::int64_t> size_of(HANDLE file) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) {
        return std::nullopt;
    }
    return size.QuadPart;
}

// Whether the handle may append but not write in place (FILE_APPEND_DATA alone, as `>>` and
// O_APPEND give it): every write goes to the end, whatever the offset says.
bool appends_only(HANDLE file) {
    struct {
        ACCESS_MASK access;
    } info{};
    IO_STATUS_BLOCK status{};
    // Zero is the status for success. When the query fails the handle is taken for one that writes
    // in place, so its position is checked as well.
    if (::NtQueryInformationFile(file, &status, &info, sizeof info, FileAccessInformation) != 0) {
        return false;
    }
    return (info.access & FILE_APPEND_DATA) != 0 && (info.access & FILE_WRITE_DATA) == 0;
}

}  // namespace

OutputMark mark_output(NativeHandle out) {
    OutputMark mark;
    // A console or a pipe cannot be cut back, so the mark stays as constructed.
    if (::GetFileType(out) != FILE_TYPE_DISK) {
        return mark;
    }
    const std::optional<std::int64_t> size = size_of(out);
    const std::optional<std::int64_t> position = position_of(out);
    if (!size || !position) {
        return mark;
    }
    mark.start = *size;
    mark.append = appends_only(out);
    // Output can be cut off again only if it goes to the very end: written into the middle, it
    // replaces bytes that truncating would not bring back. An appending handle writes there
    // wherever its position is.
    mark.at_end = mark.append || *position == *size;
    return mark;
}

bool take_back(NativeHandle out, const OutputMark& mark, std::size_t sent) {
    const std::int64_t end = mark.start + static_cast<std::int64_t>(sent);
    if (!mark.at_end || size_of(out) != end || (!mark.append && position_of(out) != end)) {
        return false;
    }
    if (mark.append) {
        // A handle that may only append cannot cut its file: one that may write it does.
        const foundation::OwnedHandle writer(::ReOpenFile(out, FILE_WRITE_DATA, share_all, 0));
        return writer.valid() && truncate_file(writer.get(), mark.start);
    }
    LARGE_INTEGER start{};
    start.QuadPart = mark.start;
    return truncate_file(out, mark.start) &&
           ::SetFilePointerEx(out, start, nullptr, FILE_BEGIN) != 0;
}

Result<foundation::OwnedHandle> create_new_file_at(const TrustedDir& dir, const std::string& name) {
    return open_entry(dir, name, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW, true);
}

void remove_temporary_file(NativeHandle dir, const std::string& name) noexcept {
    const std::wstring dir_path = path_of(dir);
    if (!dir_path.empty()) {
        static_cast<void>(delete_path(dir_path + L"\\" + foundation::windows::wide(name)));
    }
}

namespace testing_seam {

void set_refuse_replacing(InjectFailure call) {
    refuse_replacing = call;
}

}  // namespace testing_seam

}  // namespace skrim
