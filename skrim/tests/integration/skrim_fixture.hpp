#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "temp_home.hpp"

namespace skrim_test {

// The output of a run that must have ended by itself.
inline process::Output ended(process::TimedOutput run) {
    EXPECT_FALSE(run.timed_out) << "skrim did not end; stderr: " << run.output.stderr_bytes;
    return std::move(run.output);
}

// Every integration test runs the built skrim in a home of its own.
class SkrimTest : public ::testing::Test {
  protected:
    TempHome home{SKRIM_UNDER_TEST};

    // Runs skrim and requires that it ended by itself.
    process::Output skrim(const std::vector<std::string>& args, std::string stdin_bytes = {}) {
        return ended(run(home.skrim(args, std::move(stdin_bytes))));
    }

    // Starts a skrim that keeps running (a poll).
    process::Child start_skrim(const std::vector<std::string>& args) {
        return skrim_test::start(home.skrim(args));
    }

    std::vector<std::string> inbox(const std::string& id) {
        return list_dir(home.perch(id) / "inbox");
    }
};

// The info.json of a perch as a hand-made fixture writes it.
inline std::string record_json(const std::string& id, long long pid,
                               const std::string& state = "listener",
                               const std::string& session = "test-session") {
    return R"({"skrim_id":")" + id + R"(","pid":)" + std::to_string(pid) +
           R"(,"mode":"listen","started":"2026-01-01T00:00:00Z","session_id":")" + session +
           R"(","state":")" + state + R"("})";
}

// No process has this id: it is above the largest pid_max Linux allows.
inline constexpr long long dead_pid = 99999999;

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

inline std::string handed_over(const std::string& sender, const std::string& body) {
    return "__REPLY_TO__:" + sender + "\n" + body +
           (body.empty() || body.back() != '\n' ? "\n" : "");
}

// A user id no account on the machine has; tests that act as another user need root.
inline constexpr unsigned other_user = 4242;

// The command run as user and group `uid`, without supplementary groups.
inline process::Command as_user(const process::Command& command, unsigned uid) {
    std::string id = std::to_string(uid);
    return run_through(command, "/usr/bin/setpriv",
                       {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
}

// The command run by a shell `script`, in which "$0" "$@" is the original command line.
inline process::Command in_shell(const process::Command& command, const std::string& script) {
    return run_through(command, "/bin/sh", {"-c", script});
}

// The command run under the file-creation mask `mask` (octal text).
inline process::Command with_umask(const process::Command& command, const std::string& mask) {
    return in_shell(command, "umask " + mask + R"( && exec "$0" "$@")");
}

// Hands `path` and everything below it to `uid` (symbolic links themselves, not their targets).
inline void chown_tree(const std::filesystem::path& path, unsigned uid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), uid, uid), 0) << entry.path();
        }
    }
}

inline unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFFFFFu;
}

// The name a spool file of sequence number `sequence` gets.
inline std::string message_file_name(unsigned long long sequence) {
    char name[64];
    std::snprintf(name, sizeof name, "%020llu-%010d-%010d.msg", sequence, 1, 0);
    return name;
}

inline std::string message_file(const std::string& sender, const std::string& body) {
    return "skrim-message 1 " + sender + " n " + std::to_string(body.size()) + "\n" + body;
}

}  // namespace skrim_test
