// The skrim the fixtures' own tests run: it shows what a run gave it. With "extra-handles" it
// lists the pipes it holds besides its standard handles, one a line (none when it inherited
// only those); with anything else it prints its environment, one NAME=VALUE a line in UTF-8,
// as env(1) does.
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

#include "windows/helper_child_support.hpp"

namespace {

void write_text(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "extra-handles") {
        write_text(helper_child::extra_pipes());
        return 0;
    }
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0';) {
        const std::size_t length = std::wcslen(entry);
        write_text(helper_child::utf8(std::wstring_view(entry, length)) + "\n");
        entry += length + 1;
    }
    FreeEnvironmentStringsW(block);
    return 0;
}
