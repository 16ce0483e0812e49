#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "temp_home.hpp"

namespace skrim_test {

// Every integration test runs the built skrim in a home of its own.
class SkrimTest : public ::testing::Test {
  protected:
    TempHome home{SKRIM_UNDER_TEST};

    // Runs skrim and requires that it ended by itself.
    Finished skrim(std::vector<std::string> args, std::string stdin_bytes = {}) {
        Finished finished = home.run(std::move(args), std::move(stdin_bytes));
        EXPECT_FALSE(finished.timed_out) << "skrim did not end; stderr: " << finished.err;
        return finished;
    }

    // Starts a skrim that keeps running (a poll).
    ChildProcess start(std::vector<std::string> args) {
        return ChildProcess(home.skrim(std::move(args)));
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
inline constexpr long long kDeadPid = 99999999;

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::string handed_over(const std::string& sender, const std::string& body) {
    return "__REPLY_TO__:" + sender + "\n" + body +
           (body.empty() || body.back() != '\n' ? "\n" : "");
}

}  // namespace skrim_test
