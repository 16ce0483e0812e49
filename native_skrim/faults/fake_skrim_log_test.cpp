// The fake's own records (its invocation log, the pids of what it leaves hanging) are files that
// the fakes of a run append to at once: every line must come through whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "process/child.hpp"
#include "process/command.hpp"

namespace fault_injection {
namespace {

TEST(FakeSkrimRecords, LinesAppendedAtOnceByManyProcessesAreAllKeptWhole) {
    const foundation::TempDir dir = foundation::TempDir::create();
    const std::string path = (dir.path() / "log").string();
    constexpr int writers = 4;
    constexpr int lines_each = 1000;
    std::vector<process::Child> children;
    children.reserve(writers);
    for (int writer = 0; writer < writers; ++writer) {
        children.push_back(process::Command(FAKE_SKRIM_APPENDER)
                               .arg(path)
                               .arg(std::to_string(lines_each))
                               .arg("writer " + std::to_string(writer))
                               .spawn(process::StdinMode::null));
    }
    for (process::Child& child : children) {
        ASSERT_EQ(child.wait().code, 0);
    }
    std::vector<std::string> expected;
    for (int writer = 0; writer < writers; ++writer) {
        for (int line = 0; line < lines_each; ++line) {
            expected.push_back("writer " + std::to_string(writer) + " line " +
                               std::to_string(line));
        }
    }
    std::vector<std::string> found;
    std::istringstream text(foundation::read_file(path));
    for (std::string line; std::getline(text, line);) {
        found.push_back(line);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected) << "lines lost or mixed";
}

}  // namespace
}  // namespace fault_injection
