#include "temp_home.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "error_text.hpp"

namespace skrim_test {

TempHome::TempHome(std::string skrim) : skrim_(std::move(skrim)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "skrim-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + error_text(errno));
    }
    path_ = pattern;
    write_file(".claude/LIVE_AGENT_IDS.json", R"({"ids":[],"last_used":""})");
}

TempHome::~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Invocation TempHome::skrim(std::vector<std::string> args, std::string stdin_bytes) const {
    Invocation invocation;
    invocation.program = skrim_;
    invocation.args = std::move(args);
    invocation.set_env = {
        {"HOME", path_.string()}, {"USERPROFILE", path_.string()}, {"KIV_HOME", kiv().string()}};
    invocation.unset_env = {"SKRIM_SESSION_ID"};
    invocation.stdin_bytes = std::move(stdin_bytes);
    return invocation;
}

Finished TempHome::run(std::vector<std::string> args, std::string stdin_bytes) const {
    return skrim_test::run(skrim(std::move(args), std::move(stdin_bytes)));
}

void TempHome::write_perch(const std::string& id, const std::string& record) const {
    std::filesystem::create_directories(perch(id) / "inbox");
    write_file(perch(id) / "ready", "");
    write_file(perch(id) / "info.json", record);
}

void TempHome::write_file(const std::filesystem::path& relative, const std::string& content) const {
    std::filesystem::path target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    // open(2) rather than ofstream: other threads of a test may be starting children meanwhile.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + target.string() + ": " + error_text(errno));
    }
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno != EINTR) {
            ::close(fd);
            throw std::runtime_error("cannot write " + target.string());
        }
        done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    ::close(fd);
}

std::string read_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot read " + path.string() + ": " + error_text(errno));
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

std::vector<std::string> list_dir(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace skrim_test
