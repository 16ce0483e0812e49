#include "foundation/files.hpp"

#include <windows.h>

#include "foundation/file_descriptor.hpp"
#include "foundation/read_all.hpp"
#include "foundation/system_error.hpp"
#include "foundation/windows/wide_text.hpp"
#include "foundation/write_all.hpp"

namespace foundation {
namespace {

bool names_a_directory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Others may read, write, rename and delete the file meanwhile, as on POSIX.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Creates `path` (extended), its missing parents first.
void make_directory(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        return;
    }
    DWORD error = GetLastError();
    // An existing directory, or one this user may not create in but that exists.
    if (names_a_directory(path)) {
        return;
    }
    // The parent is missing; the drive (\\?\C:\) or share is where the walk up ends.
    const std::size_t cut = path.find_last_of(L'\\');
    if (error == ERROR_PATH_NOT_FOUND && cut != std::wstring::npos && cut > 7) {
        make_directory(path.substr(0, cut));
        if (CreateDirectoryW(path.c_str(), nullptr) || names_a_directory(path)) {
            return;
        }
        error = GetLastError();
    }
    throw SystemError(static_cast<int>(error));
}

}  // namespace

// The access the parent passes on stays: under the user's temporary folder only the user, the
// system and administrators may open what is made there.
void create_directories(const std::filesystem::path& path, Access /*access*/) {
    std::wstring full = windows::extended_path(path);
    while (full.size() > 7 && full.back() == L'\\') {
        full.pop_back();
    }
    make_directory(full);
}

FileDescriptor create_file(const std::filesystem::path& path) {
    // Not inheritable: no child started on another thread gets the handle.
    FileDescriptor file(CreateFileW(windows::extended_path(path).c_str(), GENERIC_WRITE, share_all,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        throw SystemError::last();
    }
    return file;
}

void write_file(const std::filesystem::path& path, std::string_view bytes, Access /*access*/) {
    FileDescriptor file = create_file(path);
    if (!write_all(file.get(), bytes)) {
        throw SystemError::last();
    }
    if (!CloseHandle(file.release())) {
        throw SystemError::last();
    }
}

std::string read_file(const std::filesystem::path& path) {
    FileDescriptor file(CreateFileW(windows::extended_path(path).c_str(), GENERIC_READ, share_all,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        throw SystemError::last();
    }
    std::string bytes;
    if (!read_all(file.get(), bytes)) {
        throw SystemError::last();
    }
    return bytes;
}

}  // namespace foundation
