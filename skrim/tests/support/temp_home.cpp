/*
 * Lays out a temporary home and builds the skrim commands whose environment points into it;
 * starting them is left to the caller.
 */
#include "temp_home.hpp"

#include <algorithm>

namespace skrim_test {

TempHome::TempHome(std::string skrim)
    : skrim_(std::move(skrim)), directory_(foundation::TempDir::create()) {
    // Done in the body because path() reads directory_, which has to be constructed first.
    test_homes::write_home_files(path(), skrim_);
}

process::Command TempHome::skrim(const std::vector<std::string>& args,
                                 std::string stdin_bytes) const {
    process::Command command(skrim_);
    for (const std::string& arg : args) {
        command.arg(arg);
    }
    // Removed first: a test that sets it afterwards asks for it on top of the defaults.
    command.env_remove("SKRIM_SESSION_ID")
        .env("HOME", path().string())
        .env("USERPROFILE", path().string())
        .env("KIV_HOME", kiv().string())
        .stdin_bytes(std::move(stdin_bytes));
    return command;
}

std::vector<std::string> list_dir(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    // Given an error_code, the iterator for a missing directory equals the end instead of
    // throwing, so names stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace skrim_test
