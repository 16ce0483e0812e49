// No handle leaks into another test's child: what a child may inherit is listed, every pipe of
// ours is made not inheritable.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "process/command.hpp"
#include "process/pipe.hpp"
#include "test_child_command.hpp"
#include "windows/helper_child_support.hpp"

namespace {

using process::Output;

bool inheritable(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) && (flags & HANDLE_FLAG_INHERIT) != 0;
}

TEST(WindowsPipe, NeitherEndIsInheritable) {
    process::Pipe pipe = process::make_pipe();
    EXPECT_FALSE(inheritable(pipe.read_end.get()));
    EXPECT_FALSE(inheritable(pipe.write_end.get()));
}

// The listing the helper children print sees every pipe a process holds, ours as well as
// anonymous ones: an empty listing from a child means something.
TEST(WindowsHandles, TheHelpersListingShowsEveryOtherPipe) {
    const std::string before = helper_child::extra_pipes();
    const auto lines = [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n');
    };
    {
        process::Pipe ours = process::make_pipe();
        HANDLE anonymous_read = nullptr;
        HANDLE anonymous_write = nullptr;
        ASSERT_TRUE(CreatePipe(&anonymous_read, &anonymous_write, nullptr, 0));
        const std::string during = helper_child::extra_pipes();
        CloseHandle(anonymous_read);
        CloseHandle(anonymous_write);
        EXPECT_EQ(lines(during), lines(before) + 4) << during;
    }
    EXPECT_EQ(helper_child::extra_pipes(), before);
}

// Runs on several threads at once, while others hold their pipes and an inheritable pipe some
// other code left open: each child finds no pipe but its own three standard handles.
TEST(WindowsHandles, ChildrenHoldOnlyTheirOwnPipesWhileOtherRunsGoOn) {
    HANDLE leaked_read = nullptr;
    HANDLE leaked_write = nullptr;
    SECURITY_ATTRIBUTES inheritable_pipe{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(&leaked_read, &leaked_write, &inheritable_pipe, 0));

    constexpr int threads = 4;
    constexpr int runs_per_thread = 10;
    std::vector<std::vector<std::string>> failures(threads);
    std::vector<std::thread> workers;
    const std::string input(256 << 10, 'i');
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < runs_per_thread; ++i) {
                if (t % 2 == 0) {
                    const Output output = test_child("list-pipes").run();
                    if (!output.stdout_bytes.empty() || output.status.code != 0) {
                        failures[t].push_back(output.stdout_bytes + " / " +
                                              output.status.to_string());
                    }
                } else {
                    const Output output = test_child("echo-stdin").stdin_bytes(input).run();
                    if (output.stdout_bytes != input) {
                        failures[t].push_back("echo lost bytes");
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    CloseHandle(leaked_read);
    CloseHandle(leaked_write);
    for (int t = 0; t < threads; ++t) {
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].front();
    }
}

}  // namespace
