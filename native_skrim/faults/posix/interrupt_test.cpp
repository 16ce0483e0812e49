// What a hung skrim leaves behind, against the fake skrim: nothing. A run ended at
// NATIVE_SKRIM_RUN_TIMEOUT takes what it started with it, and an interrupt ends every running
// skrim with its descendants, deletes every isolated home and ends the program as the signal
// would have ended it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "process/command.hpp"

namespace fault_injection {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A private TMPDIR for the homes and the file where the fake notes the processes that hang.
struct Sandbox {
    foundation::TempDir root = foundation::TempDir::create();
    std::filesystem::path tmpdir = root.path() / "tmp";
    std::filesystem::path pids = root.path() / "pids";

    Sandbox() { foundation::create_directories(tmpdir); }

    process::Command program(const char* fault, const std::vector<std::string>& args) const {
        process::Command command(NATIVE_SKRIM_FAULTY);
        for (const std::string& arg : args) {
            command.arg(arg);
        }
        command.env("TMPDIR", tmpdir.string())
            .env("FAKE_SKRIM_FAULT", fault)
            .env("FAKE_SKRIM_PIDS", pids.string())
            .env_remove("FAKE_SKRIM_LOG")
            .env_remove("NATIVE_SKRIM_KEEP_HOME")
            .env_remove("NATIVE_SKRIM_RUN_TIMEOUT")
            .env_remove("SKRIM_TEST_NOCAPTURE");
        return command;
    }

    std::vector<pid_t> noted_pids() const {
        std::vector<pid_t> found;
        std::error_code error;
        if (!std::filesystem::exists(pids, error)) {
            return found;
        }
        const std::string text = foundation::read_file(pids);
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             start = end + 1, end = text.find('\n', start)) {
            found.push_back(static_cast<pid_t>(std::stol(text.substr(start, end - start))));
        }
        return found;
    }

    std::vector<std::string> left_in_tmpdir() const {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(tmpdir)) {
            left.push_back(entry.path().filename().string());
        }
        return left;
    }
};

// Gone, or a zombie that whoever inherited it has not reaped yet: it runs nothing and holds
// nothing.
bool is_gone(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return errno == ESRCH;
    }
    const std::filesystem::path stat = "/proc/" + std::to_string(pid) + "/stat";
    std::error_code error;
    if (!std::filesystem::exists(stat, error)) {
        return false;  // no /proc here: alive as far as can be told
    }
    const std::string text = foundation::read_file(stat);
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && text.find(" Z ", name_end) == name_end + 1;
}

// Processes are ended a moment after the program that ended them returns.
std::vector<pid_t> survivors(const std::vector<pid_t>& pids) {
    const auto deadline = Clock::now() + 5s;
    std::vector<pid_t> alive;
    do {
        alive.clear();
        for (const pid_t pid : pids) {
            if (!is_gone(pid)) {
                alive.push_back(pid);
            }
        }
        if (alive.empty()) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    for (const pid_t pid : alive) {
        ::kill(pid, SIGKILL);  // not left for the next test
    }
    return alive;
}

// The setup exits at once, but a process it started holds its outputs: the run ends at the limit,
// and that process with it.
TEST(TimeLimit, EndsWhatTheRunStarted) {
    const Sandbox sandbox;
    process::Command command =
        sandbox.program("setup_leaves_a_holder", {"--exact", "native_setup"});
    command.env("NATIVE_SKRIM_RUN_TIMEOUT", "0.3");
    const process::Output output = command.run();
    EXPECT_EQ(output.status.code_or_minus_one(), 101);
    EXPECT_NE(output.stdout_bytes.find("skrim setup testid did not finish within 0.3 s"),
              std::string::npos)
        << output.stdout_bytes;
    const std::vector<pid_t> pids = sandbox.noted_pids();
    EXPECT_EQ(pids.size(), 1U);
    EXPECT_EQ(survivors(pids), std::vector<pid_t>{});
    EXPECT_EQ(sandbox.left_in_tmpdir(), std::vector<std::string>{});
}

// Each interrupt, while three tests wait: one on a setup that never exits, one on a stop whose
// outputs another process holds, one on a deliver that never exits while its poll child never
// ends either.
class Interrupt : public testing::TestWithParam<int> {};

TEST_P(Interrupt, EndsEverySkrimDeletesEveryHomeAndEndsAsTheSignalWould) {
    const Sandbox sandbox;
    process::Child program =
        sandbox
            .program("everything_hangs", {"--exact", "native_setup", "native_stop_nonexistent",
                                          "native_poll_and_deliver", "--test-threads", "3"})
            .spawn(process::StdinMode::null);
    // setup and its holder, stop's holder, poll and its holder, deliver.
    constexpr std::size_t hanging = 6;
    const auto deadline = Clock::now() + 30s;
    while (sandbox.noted_pids().size() < hanging && Clock::now() < deadline) {
        program.read_output_until(Clock::now() + 20ms);
    }
    ASSERT_EQ(sandbox.noted_pids().size(), hanging) << program.stdout_so_far();
    ASSERT_FALSE(sandbox.left_in_tmpdir().empty());

    ASSERT_EQ(::kill(static_cast<pid_t>(program.pid()), GetParam()), 0);
    const process::TimedOutput ended = program.wait_with_output_or_kill(30s);
    EXPECT_FALSE(ended.timed_out);
    EXPECT_FALSE(ended.output.status.code.has_value()) << ended.output.status.to_string();
    EXPECT_EQ(ended.output.status.signal, GetParam());
    EXPECT_EQ(ended.output.stderr_bytes, "");
    EXPECT_EQ(survivors(sandbox.noted_pids()), std::vector<pid_t>{});
    EXPECT_EQ(sandbox.left_in_tmpdir(), std::vector<std::string>{});
}

// Started with SIGHUP ignored (nohup), the program keeps it ignored: a SIGHUP then a SIGTERM end
// it by SIGTERM, and the clean-up still happens.
TEST(InterruptIgnored, ASignalIgnoredAtTheStartStaysIgnored) {
    const Sandbox sandbox;
    const process::Command program =
        sandbox.program("everything_hangs", {"--exact", "native_setup"});
    process::Command ignoring("/bin/sh");
    ignoring.arg("-c").arg(R"(trap '' HUP; exec "$0" "$@")").arg(program.program());
    for (const std::string& arg : program.args()) {
        ignoring.arg(arg);
    }
    for (const auto& change : program.env_changes()) {
        if (change.value) {
            ignoring.env(change.name, *change.value);
        } else {
            ignoring.env_remove(change.name);
        }
    }
    process::Child child = ignoring.spawn(process::StdinMode::null);
    const auto deadline = Clock::now() + 30s;
    while (sandbox.noted_pids().size() < 2 && Clock::now() < deadline) {
        child.read_output_until(Clock::now() + 20ms);
    }
    ASSERT_EQ(sandbox.noted_pids().size(), 2U) << child.stdout_so_far();

    const auto pid = static_cast<pid_t>(child.pid());
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const process::TimedOutput ended = child.wait_with_output_or_kill(30s);
    EXPECT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.output.status.signal, SIGTERM) << ended.output.status.to_string();
    EXPECT_EQ(survivors(sandbox.noted_pids()), std::vector<pid_t>{});
    EXPECT_EQ(sandbox.left_in_tmpdir(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachSignal, Interrupt, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT    ? "Sigint"
                                                : info.param == SIGTERM ? "Sigterm"
                                                                        : "Sighup");
                         });

}  // namespace
}  // namespace fault_injection
