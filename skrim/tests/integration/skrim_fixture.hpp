#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "process/process_id.hpp"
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

// This test program's process id: the owner of a perch that must count as alive.
inline long long own_pid() {
    return static_cast<long long>(process::current_process_id());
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
