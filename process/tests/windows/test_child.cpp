// A child program for the process-layer tests on Windows: its first argument picks what it does.
// Win32 calls only, its arguments read as UTF-16 from the command line.
#include <windows.h>
// After windows.h, whose declarations it uses.
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "windows/helper_child_support.hpp"

namespace {

using helper_child::utf8;

HANDLE standard(DWORD which) {
    return GetStdHandle(which);
}

bool write_bytes(DWORD which, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(standard(which), data, static_cast<DWORD>(size), &written, nullptr)) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool write_text(DWORD which, const std::string& text) {
    return write_bytes(which, text.data(), text.size());
}

// Reads standard input to its end, copying it to stdout when asked. Returns the count, -1 on an
// error.
long long read_stdin(bool copy) {
    char buffer[65536];
    long long total = 0;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(standard(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr)) {
            return GetLastError() == ERROR_BROKEN_PIPE ? total : -1;
        }
        if (count == 0) {
            return total;
        }
        total += count;
        if (copy) {
            write_bytes(STD_OUTPUT_HANDLE, buffer, count);
        }
    }
}

// 4 KiB at a time on stdout and stderr, the two patterns apart so that a mix-up shows; a write
// that fails (its reader is gone) ends the program with 3.
int flood(long long size) {
    char chunk[4096];
    for (long long done = 0; done < size;) {
        const long long count = size - done < 4096 ? size - done : 4096;
        for (int stream = 1; stream <= 2; ++stream) {
            for (long long i = 0; i < count; ++i) {
                chunk[i] = static_cast<char>('a' + (done + i + stream) % 26);
            }
            if (!write_bytes(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, chunk,
                             static_cast<std::size_t>(count))) {
                return 3;
            }
        }
        done += count;
    }
    return 0;
}

const char* file_type(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return "closed";
    }
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            return "char";
        case FILE_TYPE_PIPE:
            return "pipe";
        case FILE_TYPE_DISK:
            return "disk";
        default:
            return "other";
    }
}

// Starts this program again as "sleep 30000" with our stdout, tells its pid on stderr, then
// sleeps itself, or exits at once when asked "then-exit".
int keep_stdout_in_grandchild(const wchar_t* self, const std::string& then) {
    HANDLE out = standard(STD_OUTPUT_HANDLE);
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    std::wstring line = L"\"" + std::wstring(self) + L"\" sleep 30000";
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return 3;
    }
    write_text(STD_ERROR_HANDLE, std::to_string(started.dwProcessId) + "\n");
    write_text(STD_OUTPUT_HANDLE, "x");
    if (then != "then-exit") {
        Sleep(60000);
    }
    return 0;
}

int usage() {
    write_text(STD_ERROR_HANDLE, "usage: test_child MODE [ARGS]\n");
    return 2;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> argv;
    for (int i = 0; i < argc; ++i) {
        argv.push_back(utf8(wide[i]));
    }
    if (argc < 2) {
        return usage();
    }
    const std::string& mode = argv[1];
    const std::string value = argc > 2 ? argv[2] : "";
    auto argument = [&](int i) { return i < argc ? argv[i] : std::string(); };

    if (mode == "exit") {
        return std::atoi(value.c_str());
    }
    if (mode == "exit-code") {  // a 32-bit code in hexadecimal
        ExitProcess(static_cast<UINT>(std::strtoul(value.c_str(), nullptr, 16)));
    }
    if (mode == "crash") {
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return 99;
    }
    if (mode == "echo-stdin") {
        const long long count = read_stdin(true);
        write_text(STD_ERROR_HANDLE, "echoed\n");
        return count < 0 ? 1 : 0;
    }
    if (mode == "count-stdin") {
        write_text(STD_OUTPUT_HANDLE, std::to_string(read_stdin(false)));
        return 0;
    }
    if (mode == "flood") {
        return flood(std::atoll(value.c_str()));
    }
    if (mode == "write" || mode == "write-then-sleep") {  // OUT ERR [MS]
        write_text(STD_OUTPUT_HANDLE, value);
        write_text(STD_ERROR_HANDLE, argument(3));
        Sleep(static_cast<DWORD>(std::atol(argument(4).c_str())));
        return 0;
    }
    if (mode == "sleep") {
        Sleep(static_cast<DWORD>(std::atol(value.c_str())));
        return 0;
    }
    if (mode == "env") {  // NAME...: each as NAME=VALUE or NAME unset
        for (int i = 2; i < argc; ++i) {
            wchar_t found[32768];
            SetLastError(ERROR_SUCCESS);
            const DWORD length = GetEnvironmentVariableW(wide[i], found, 32768);
            const bool set = length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
            write_text(STD_OUTPUT_HANDLE,
                       argv[i] +
                           (set ? "=" + utf8(std::wstring(found, length)) : std::string(" unset")) +
                           "\n");
        }
        return 0;
    }
    if (mode == "args") {  // every argument after the mode, each ended by a NUL
        for (int i = 2; i < argc; ++i) {
            write_bytes(STD_OUTPUT_HANDLE, argv[i].c_str(), argv[i].size() + 1);
        }
        return 0;
    }
    if (mode == "describe-stdin") {
        write_text(STD_OUTPUT_HANDLE, file_type(standard(STD_INPUT_HANDLE)));
        return 0;
    }
    if (mode == "list-pipes") {  // any is one it should not have inherited
        write_text(STD_OUTPUT_HANDLE, helper_child::extra_pipes());
        return 0;
    }
    if (mode == "keep-stdout-in-grandchild") {
        return keep_stdout_in_grandchild(wide[0], value);
    }
    return usage();
}
