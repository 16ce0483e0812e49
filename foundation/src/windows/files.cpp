#include "foundation/files.hpp"

#include <windows.h>
// After windows.h, whose types they use.
#include <sddl.h>

#include <memory>
#include <vector>

#include "foundation/owned_handle.hpp"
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
void make_directory(const std::wstring& path, SECURITY_ATTRIBUTES* security) {
    if (CreateDirectoryW(path.c_str(), security)) {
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
        make_directory(path.substr(0, cut), security);
        if (CreateDirectoryW(path.c_str(), security) || names_a_directory(path)) {
            return;
        }
        error = GetLastError();
    }
    throw SystemError(static_cast<int>(error));
}

// Owner only: a protected access list of the user this process runs as, the system and the
// administrators, passed on to what is made inside. Nothing (the parent's) when it cannot be made.
SECURITY_ATTRIBUTES* owner_only_attributes() {
    struct Made {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        SECURITY_ATTRIBUTES attributes{};
    };
    static const std::unique_ptr<Made> made = [] {
        auto result = std::make_unique<Made>();
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return result;
        }
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> user(size);
        LPWSTR sid = nullptr;
        if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
            const std::wstring sddl =
                L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
            LocalFree(sid);
            if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
                    sddl.c_str(), SDDL_REVISION_1, &result->descriptor, nullptr)) {
                result->attributes = {sizeof result->attributes, result->descriptor, FALSE};
            }
        }
        CloseHandle(token);
        return result;
    }();
    return made->descriptor != nullptr ? &made->attributes : nullptr;
}

SECURITY_ATTRIBUTES* attributes_for(Access access) {
    return access == Access::owner_only ? owner_only_attributes() : nullptr;
}

OwnedHandle create_file_for(const std::filesystem::path& path, Access access) {
    // Not inheritable: no child started on another thread gets the handle.
    OwnedHandle file(CreateFileW(windows::extended_path(path).c_str(), GENERIC_WRITE, share_all,
                                 attributes_for(access), CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    if (!file.valid()) {
        throw SystemError::last();
    }
    return file;
}

}  // namespace

// Umask: the access the parent passes on stays (under the user's temporary folder only the user,
// the system and administrators may open what is made there). Owner only: what is made gets an
// access list of its own saying so, since Wine passes nothing on from a parent.
void create_directories(const std::filesystem::path& path, Access access) {
    std::wstring full = windows::extended_path(path);
    while (full.size() > 7 && full.back() == L'\\') {
        full.pop_back();
    }
    make_directory(full, attributes_for(access));
}

OwnedHandle create_file(const std::filesystem::path& path) {
    return create_file_for(path, Access::umask);
}

void write_file(const std::filesystem::path& path, std::string_view bytes, Access access) {
    OwnedHandle file = create_file_for(path, access);
    write_all(file.get(), bytes).value();
    if (!CloseHandle(file.release())) {
        throw SystemError::last();
    }
}

std::string read_file(const std::filesystem::path& path) {
    OwnedHandle file(CreateFileW(windows::extended_path(path).c_str(), GENERIC_READ, share_all,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        throw SystemError::last();
    }
    std::string bytes;
    read_all(file.get(), bytes).value();
    return bytes;
}

}  // namespace foundation
