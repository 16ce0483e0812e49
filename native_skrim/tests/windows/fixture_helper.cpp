// The skrim the fixtures' own tests run: it shows what a run gave it. With "extra-handles" it
// lists the pipes it holds besides its standard handles, one a line (none when it inherited
// only those); as "poll flood STREAM..." it writes more than a pipe holds to each stream named
// (stdout or stderr), in that order, and exits, as a poll that logs much before it registers;
// with anything else it prints its environment, one NAME=VALUE a line in UTF-8, as env(1) does.
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

#include "windows/helper_child_support.hpp"

namespace {

void write_text(const std::string& text, DWORD stream = STD_OUTPUT_HANDLE) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(GetStdHandle(stream), text.data() + done,
                       static_cast<DWORD>(text.size() - done), &written, nullptr) ||
            written == 0) {
            return;
        }
        done += written;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "extra-handles") {
        write_text(helper_child::extra_pipes());
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "poll" && std::string(argv[2]) == "flood") {
        for (int stream = 3; stream < argc; ++stream) {
            // The line the fixtures' tests expect, 1 MiB of it.
            const std::string line = std::string(argv[stream]) + " flooded before registering\n";
            std::string flood;
            while (flood.size() < (std::size_t{1} << 20)) {
                flood += line;
            }
            write_text(flood, std::string(argv[stream]) == "stderr" ? STD_ERROR_HANDLE
                                                                    : STD_OUTPUT_HANDLE);
        }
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
