// Windows keeps one variable under any spelling of its name: the fixture's HOME, USERPROFILE and
// KIV_HOME take the place of whatever spelling the test process has, and a removal of
// SKRIM_SESSION_ID takes it whatever its case.
#include "fixtures/skrim_cmd.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/test_home.hpp"
#include "foundation/environment_variable.hpp"
#include "foundation/windows/wide_text.hpp"

namespace native_skrim {
namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Sets variables of the test process under the given spellings, and puts back what was there.
class SpelledVariables {
  public:
    explicit SpelledVariables(std::map<std::string, std::string> variables)
        : variables_(std::move(variables)) {
        for (const auto& [name, value] : variables_) {
            saved_.emplace_back(name, foundation::environment_variable(name));
            SetEnvironmentVariableW(foundation::windows::wide(name).c_str(),
                                    foundation::windows::wide(value).c_str());
        }
    }
    SpelledVariables(const SpelledVariables&) = delete;
    SpelledVariables& operator=(const SpelledVariables&) = delete;
    ~SpelledVariables() {
        for (const auto& [name, value] : saved_) {
            SetEnvironmentVariableW(foundation::windows::wide(name).c_str(),
                                    value ? foundation::windows::wide(*value).c_str() : nullptr);
        }
    }

  private:
    std::map<std::string, std::string> variables_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(WindowsSkrimCmd, TakesThePlaceOfAnySpellingOfItsVariables) {
    const SpelledVariables spelled({{"Home", "C:\\elsewhere"},
                                    {"userprofile", "C:\\Users\\someone"},
                                    {"Kiv_Home", "C:\\elsewhere\\.kiv"},
                                    {"skrim_session_id", "inherited-session"}});
    const TestHome home = test_home();
    process::Command command = skrim_cmd(home.path());
    command.env_remove("SKRIM_SESSION_ID");
    const process::Output out = command.run();  // the helper prints its environment

    std::map<std::string, std::vector<std::string>> seen;  // by name in capitals
    std::istringstream lines(out.stdout_bytes);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=', 1);
        seen[upper(line.substr(0, equals))].push_back(line);
    }
    const std::string path = home.path().string();
    EXPECT_EQ(seen["HOME"], std::vector<std::string>{"HOME=" + path}) << out.stdout_bytes;
    EXPECT_EQ(seen["USERPROFILE"], std::vector<std::string>{"USERPROFILE=" + path});
    EXPECT_EQ(seen["KIV_HOME"],
              std::vector<std::string>{"KIV_HOME=" + (home.path() / ".kiv").string()});
    EXPECT_TRUE(seen["SKRIM_SESSION_ID"].empty()) << out.stdout_bytes;
}

}  // namespace
}  // namespace native_skrim
