// The skrim the fixtures' own tests run: it shows what a run gave it. With "extra-handles" it
// lists the pipes it holds besides its standard handles, one a line (none when it inherited
// only those); with anything else it prints its environment, one NAME=VALUE a line in UTF-8,
// as env(1) does.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

void write_text(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// Handle values are multiples of 4; an inherited one keeps the number it had in the parent.
void list_extra_pipes() {
    const HANDLE own[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                          GetStdHandle(STD_ERROR_HANDLE)};
    for (ULONG_PTR value = 4; value < 16384; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (!GetHandleInformation(handle, &flags) || GetFileType(handle) != FILE_TYPE_PIPE ||
            handle == own[0] || handle == own[1] || handle == own[2]) {
            continue;
        }
        union {
            FILE_NAME_INFO info;
            char space[4096];
        } name{};
        std::string text = "pipe";
        if (GetFileInformationByHandleEx(handle, FileNameInfo, &name, sizeof name)) {
            text = utf8(name.info.FileName, name.info.FileNameLength / sizeof(wchar_t));
        }
        write_text(text + "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "extra-handles") {
        list_extra_pipes();
        return 0;
    }
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0';) {
        const std::size_t length = std::wcslen(entry);
        write_text(utf8(entry, length) + "\n");
        entry += length + 1;
    }
    FreeEnvironmentStringsW(block);
    return 0;
}
