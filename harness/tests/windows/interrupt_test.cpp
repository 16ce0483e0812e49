// Ctrl-C at the console of a running harness program: its clean-up runs, the child its test
// started is gone and the program ends with STATUS_CONTROL_C_EXIT.
//
// Ctrl-C goes to every process of the sender's group on its console, so the program runs in
// ours (in a group of its own it would start with Ctrl-C ignored) and this process handles it
// itself. Wine (8.0) cannot send Ctrl-Break, and a process it starts without a terminal has a
// console that takes no event: this test makes a console of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/temp_dir.hpp"
#include "process/child.hpp"
#include "process/command.hpp"

namespace {

using namespace std::chrono_literals;

BOOL WINAPI survive_ctrl_c(DWORD event) {
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// A console this process and its children share, which GenerateConsoleCtrlEvent can reach; the
// standard handles stay as they were.
void make_own_console() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
}

bool wait_for_file(const std::filesystem::path& path, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Gone once no process has that id, or the one that has it has ended.
bool process_gone(DWORD id, std::chrono::milliseconds limit) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        return true;
    }
    const bool ended =
        WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

TEST(ConsoleInterrupt, CtrlCCleansUpEndsTheChildAndEndsAsCtrlCWould) {
    make_own_console();
    ASSERT_TRUE(SetConsoleCtrlHandler(survive_ctrl_c, TRUE));
    // The program would inherit an ignored Ctrl-C and keep ignoring it.
    ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));
    const foundation::TempDir work = foundation::TempDir::create();

    process::Child program = process::Command(HARNESS_INTERRUPTED_PROGRAM)
                                 .env("HARNESS_INTERRUPTED_DIR", work.path().string())
                                 .spawn(process::StdinMode::null);
    ASSERT_TRUE(wait_for_file(work.path() / "ready", 60s));
    DWORD child = 0;
    std::ifstream(work.path() / "child_pid") >> child;
    ASSERT_NE(child, 0U);

    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    const process::TimedOutput ended = program.wait_with_output_or_kill(30s);

    ASSERT_FALSE(ended.timed_out) << ended.output.stdout_bytes << ended.output.stderr_bytes;
    EXPECT_EQ(ended.output.status.code, static_cast<int>(STATUS_CONTROL_C_EXIT))
        << ended.output.status.to_string() << "\n"
        << ended.output.stderr_bytes;
    EXPECT_TRUE(std::filesystem::exists(work.path() / "cleaned_up"));
    EXPECT_TRUE(process_gone(child, 10s));
}

}  // namespace
