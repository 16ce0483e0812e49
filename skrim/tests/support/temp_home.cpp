/*
 * Builds a throwaway home directory for a test and the commands that run against it. The
 * constructor creates the directory and seeds one file; skrim() returns a configured command for
 * the caller to run. The write functions all place their files under that same root.
 */
#include "temp_home.hpp"

#include <algorithm>

#include "foundation/files.hpp"

namespace skrim_test {

TempHome::TempHome(std::string skrim)
    : skrim_(std::move(skrim)), directory_(foundation::TempDir::create()) {
    write_file(".claude/LIVE_AGENT_IDS.json", R"({"ids":[],"last_used":""})");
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

void TempHome::write_perch(const std::string& id, const std::string& record) const {
    foundation::create_directories(perch(id) / "inbox", foundation::Access::owner_only);
    write_file(perch(id) / "ready", "");
    write_file(perch(id) / "info.json", record);
}

void TempHome::write_file(const std::filesystem::path& relative, const std::string& content) const {
    // The path must be relative: operator/ drops the home when its right side is absolute.
    std::filesystem::path target = path() / relative;
    // Parents come first, so .claude/LIVE_AGENT_IDS.json can be written into a still empty home.
    foundation::create_directories(target.parent_path(), foundation::Access::owner_only);
    foundation::write_file(target, content, foundation::Access::owner_only);
}

std::vector<std::string> list_dir(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error_code a directory that cannot be opened gives the end iterator instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace skrim_test
