/*
 * Lists the pipes open in the calling process by probing handle values in turn, leaving out the
 * standard handles, and converts the names found to UTF-8 for printing.
 */
#include "windows/helper_child_support.hpp"

#include <windows.h>

namespace helper_child {

std::string utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // The first call only measures. With an explicit length no terminating NUL is counted, so the
    // string ends up exactly as long as the text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// Handle values are multiples of 4; an inherited one keeps the number it had in the parent.
std::string extra_pipes() {
    const HANDLE own[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                          GetStdHandle(STD_ERROR_HANDLE)};
    std::string lines;
    for (ULONG_PTR value = 4; value < 16384; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        // GetHandleInformation comes first to drop values that are no open handle.
        if (!GetHandleInformation(handle, &flags) || GetFileType(handle) != FILE_TYPE_PIPE ||
            handle == own[0] || handle == own[1] || handle == own[2]) {
            continue;
        }
        // The name runs on past the struct's end; the union gives it room and keeps the alignment.
        union {
            FILE_NAME_INFO info;
            char space[4096];
        } name{};
        if (GetFileInformationByHandleEx(handle, FileNameInfo, &name, sizeof name)) {
            // FileNameLength counts bytes: 20 means 10 characters.
            lines += utf8(
                std::wstring_view(name.info.FileName, name.info.FileNameLength / sizeof(wchar_t)));
        } else {
            lines += "unnamed pipe";
        }
        lines += '\n';
    }
    return lines;
}

}  // namespace helper_child
