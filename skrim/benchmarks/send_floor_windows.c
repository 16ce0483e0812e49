/* The floor under a durable send on Windows, as a bare Win32 program: it puts its stdin into an
 * inbox the way skrim promises to, and nothing else. It writes a new file, flushes it
 * (FlushFileBuffers) and moves it into the inbox without replacing anything, through to the disk
 * (MoveFileExW with MOVEFILE_WRITE_THROUGH, without MOVEFILE_REPLACE_EXISTING). skrim_bench runs
 * it beside `skrim send`.
 * Usage: skrim_send_floor_c DIR   (DIR holds the directory inbox\; UTF-8) */

#include <stdio.h>
#include <wchar.h>
#include <windows.h>

static int fail(const char* what) {
    fprintf(stderr, "skrim_send_floor: %s failed: error %lu\n", what, GetLastError());
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: skrim_send_floor DIR\n");
        return 2;
    }
    wchar_t dir[2048];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, argv[1], -1, dir, 2048) == 0) {
        return fail("MultiByteToWideChar");
    }
    char body[4096];
    DWORD length = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), body, sizeof body, &length, NULL)) {
        return fail("ReadFile");
    }
    wchar_t temp[2200];
    swprintf(temp, 2200, L"%ls\\.floor-%lu", dir, GetCurrentProcessId());
    HANDLE file =
        CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return fail("CreateFileW");
    }
    DWORD written = 0;
    if (!WriteFile(file, body, length, &written, NULL) || written != length ||
        !FlushFileBuffers(file) || !CloseHandle(file)) {
        return fail("writing");
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    wchar_t name[2300];
    swprintf(name, 2300, L"%ls\\inbox\\%020llu-.floor-%lu", dir,
             ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime,
             GetCurrentProcessId());
    if (!MoveFileExW(temp, name, MOVEFILE_WRITE_THROUGH)) {
        return fail("MoveFileExW");
    }
    return 0;
}
