// Paths, the private access list and the trust of a file (its owner and access list): what the
// Windows backend's files share.
#include "os/windows/windows_calls.hpp"

#include <aclapi.h>
#include <sddl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "foundation/windows/wide_text.hpp"

namespace skrim {

namespace {

// Rights that change a file or what a directory holds: whoever has one of them can forge or
// remove what skrim keeps there, or give themselves the rest.
constexpr DWORD write_rights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                               FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC |
                               WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
constexpr DWORD read_rights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
constexpr DWORD execute_rights = FILE_EXECUTE | GENERIC_EXECUTE | GENERIC_ALL;
// What the owner of a private file has: everything.
constexpr DWORD full_rights = FILE_ALL_ACCESS;

// The SIDs that may write what skrim trusts besides the caller: the system itself and the
// machine's administrators, who can take any file anyway.
struct WellKnown {
    std::vector<unsigned char> system;
    std::vector<unsigned char> administrators;
    std::vector<unsigned char> owner_rights;  // S-1-3-4: whoever owns the object
};

std::vector<unsigned char> well_known(WELL_KNOWN_SID_TYPE type) {
    std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!::CreateWellKnownSid(type, nullptr, sid.data(), &size)) {
        return {};
    }
    sid.resize(size);
    return sid;
}

const WellKnown& well_known_sids() {
    static const WellKnown sids{well_known(WinLocalSystemSid),
                                well_known(WinBuiltinAdministratorsSid),
                                well_known(WinCreatorOwnerRightsSid)};
    return sids;
}

// The user this process runs as (its token's user), as bytes of a SID; empty when it cannot be
// had, so that nothing is taken for the caller's.
const std::vector<unsigned char>& caller_sid() {
    static const std::vector<unsigned char> sid = [] {
        std::vector<unsigned char> bytes;
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return bytes;
        }
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> user(size);
        if (size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
            PSID found = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
            const auto* begin = static_cast<const unsigned char*>(found);
            bytes.assign(begin, begin + ::GetLengthSid(found));
        }
        ::CloseHandle(token);
        return bytes;
    }();
    return sid;
}

bool same_sid(PSID sid, const std::vector<unsigned char>& known) {
    return !known.empty() && ::EqualSid(sid, const_cast<unsigned char*>(known.data()));
}

// The caller's, the system's and the administrators' full access, inherited by what is made
// inside; "P": the parent's entries are not added.
struct PrivateDescriptor {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};
    PACL dacl = nullptr;

    PrivateDescriptor() {
        const std::vector<unsigned char>& user = caller_sid();
        if (user.empty()) {
            return;
        }
        LPWSTR text = nullptr;
        if (!::ConvertSidToStringSidW(const_cast<unsigned char*>(user.data()), &text)) {
            return;
        }
        const std::wstring sddl =
            L"D:P(A;OICI;FA;;;" + std::wstring(text) + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
        ::LocalFree(text);
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                    &descriptor, nullptr)) {
            descriptor = nullptr;
            return;
        }
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = descriptor;
        attributes.bInheritHandle = FALSE;
    }
};

const PrivateDescriptor& private_descriptor() {
    static const PrivateDescriptor made;
    return made;
}

FileKind kind_of(HANDLE file, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FileKind::symbolic_link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileKind::directory;
    }
    return ::GetFileType(file) == FILE_TYPE_DISK ? FileKind::regular : FileKind::other;
}

long long ns_since_epoch(LARGE_INTEGER ticks_since_1601) {
    constexpr long long ticks_from_1601_to_1970 = 116'444'736'000'000'000LL;
    return (ticks_since_1601.QuadPart - ticks_from_1601_to_1970) * 100;
}

// The owner and who else may do what, in the octal form the trust rules read: the owner's bits
// from what the access list grants the caller, none for a group (Windows has no such class), and
// the others' from what it grants anyone but the caller, SYSTEM and Administrators.
void read_trust(HANDLE file, FileInfo& info) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;  // nothing known is nothing trusted
    }
    info.owned_by_caller = owner != nullptr && same_sid(owner, caller_sid());
    if (dacl == nullptr) {
        info.permissions = 0777;  // no access list: everyone may do everything
        ::LocalFree(descriptor);
        return;
    }
    const WellKnown& known = well_known_sids();
    DWORD caller_mask = 0;
    DWORD others_mask = 0;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!::GetAce(dacl, index, &entry)) {
            continue;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // An entry only passed on to what is made inside does not apply here. Denials only take
        // away: reading them as nothing errs on the side of distrust.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (same_sid(sid, caller_sid()) ||
            (info.owned_by_caller && same_sid(sid, known.owner_rights))) {
            caller_mask |= allowed->Mask;
        } else if (!same_sid(sid, known.system) && !same_sid(sid, known.administrators)) {
            others_mask |= allowed->Mask;
        }
    }
    ::LocalFree(descriptor);
    const auto bits = [](DWORD mask) {
        std::uint32_t mode = 0;
        if ((mask & read_rights) != 0) {
            mode |= 04;
        }
        if ((mask & write_rights) != 0) {
            mode |= 02;
        }
        if ((mask & execute_rights) != 0) {
            mode |= 01;
        }
        return mode;
    };
    const bool caller_full =
        (caller_mask & GENERIC_ALL) != 0 || (caller_mask & full_rights) == full_rights;
    info.permissions = (caller_full ? 0700 : bits(caller_mask) << 6) | bits(others_mask);
}

}  // namespace

std::wstring wide_path(const std::filesystem::path& path) {
    return foundation::windows::extended_path(path);
}

std::wstring path_in(const TrustedDir& dir, const std::string& name) {
    std::wstring path = wide_path(dir.path());
    if (!path.empty() && path.back() != L'\\') {
        path.push_back(L'\\');
    }
    return path + foundation::windows::wide(name);
}

SECURITY_ATTRIBUTES* private_attributes() {
    const PrivateDescriptor& made = private_descriptor();
    return made.descriptor != nullptr ? const_cast<SECURITY_ATTRIBUTES*>(&made.attributes)
                                      : nullptr;
}

Result<void> make_private(HANDLE file) {
    const PrivateDescriptor& made = private_descriptor();
    if (made.dacl == nullptr) {
        return ErrorCode(ERROR_INVALID_SECURITY_DESCR);
    }
    const DWORD error = ::SetSecurityInfo(
        file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, made.dacl, nullptr);
    if (error != ERROR_SUCCESS) {
        return ErrorCode(static_cast<int>(error));
    }
    return {};
}

Result<foundation::OwnedHandle> open_path(const std::wstring& path, DWORD access, DWORD disposition,
                                          DWORD flags, SECURITY_ATTRIBUTES* security) {
    foundation::OwnedHandle opened;
    const Result<void> done = retry_transient([&] {
        opened = foundation::OwnedHandle(::CreateFileW(
            path.c_str(), access, share_all, security, disposition,
            flags | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return foundation::ok_or_last_error(opened.valid());
    });
    if (!done) {
        return done.error();
    }
    return opened;
}

Result<void> rename_open_file(HANDLE file, const std::wstring& target, AtTarget at_target) {
    // FILE_RENAME_INFO as Windows 10 1607 lays it out, whose first member is a DWORD of flags
    // for FileRenameInfoEx (MinGW-w64 declares the union for later targets only).
    struct RenameInfo {
        DWORD flags;
        HANDLE root;
        DWORD name_bytes;
        WCHAR name[1];
    };
    static_assert(offsetof(RenameInfo, root) == offsetof(FILE_RENAME_INFO, RootDirectory));
    static_assert(offsetof(RenameInfo, name) == offsetof(FILE_RENAME_INFO, FileName));
    constexpr auto file_rename_info_ex =
        static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileIdExtdDirectoryRestartInfo + 2);
    const std::size_t name_bytes = target.size() * sizeof(WCHAR);
    std::vector<unsigned char> buffer(sizeof(RenameInfo) + name_bytes);
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = at_target == AtTarget::replace_posix
                      ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS
                      : 0;
    info->root = nullptr;
    info->name_bytes = static_cast<DWORD>(name_bytes);
    std::memcpy(info->name, target.data(), name_bytes);
    return foundation::ok_or_last_error(
        ::SetFileInformationByHandle(
            file, at_target == AtTarget::replace_posix ? file_rename_info_ex : FileRenameInfo, info,
            static_cast<DWORD>(buffer.size())) != 0);
}

Result<FileId> file_id_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        return ErrorCode::last();
    }
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Result<FileInfo> file_info_of(HANDLE file, WithId with_id) {
    // Kind, times, size and links from the handle alone, without the volume's serial.
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        return ErrorCode::last();
    }
    FileInfo info;
    if (with_id == WithId::yes) {
        const Result<FileId> id = file_id_of(file);
        if (!id) {
            return id.error();
        }
        info.id = *id;
    }
    info.kind = kind_of(file, basic.FileAttributes);
    info.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    info.modified_ns = ns_since_epoch(basic.LastWriteTime);
    info.unlinked = standard.NumberOfLinks == 0 || standard.DeletePending;
    read_trust(file, info);
    return info;
}

}  // namespace skrim
