// Arguments reach a Windows child exactly: the quoting against CommandLineToArgvW, and whole
// runs through the test child, which parses its command line the same way.
#include "windows/command_line.hpp"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose declarations it uses.
#include <shellapi.h>

#include <string>
#include <vector>

#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

struct QuotingCase {
    const char* name;
    std::vector<std::wstring> args;
    std::wstring line;  // after the quoted program
};

class CommandLineQuoting : public testing::TestWithParam<QuotingCase> {};

std::vector<std::wstring> split_by_windows(const std::wstring& line) {
    int count = 0;
    wchar_t** parts = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> args(parts + 1, parts + count);
    LocalFree(parts);
    return args;
}

TEST_P(CommandLineQuoting, CommandLineToArgvWGivesTheArgumentsBack) {
    const QuotingCase& c = GetParam();
    const std::wstring line = process::command_line(LR"(C:\Program Files\skrim\skrim.exe)", c.args);
    EXPECT_EQ(line, LR"("C:\Program Files\skrim\skrim.exe")" + c.line);
    EXPECT_EQ(split_by_windows(line), c.args);
}

INSTANTIATE_TEST_SUITE_P(
    HardCases, CommandLineQuoting,
    testing::Values(
        QuotingCase{"None", {}, L""},
        QuotingCase{"Plain", {L"deliver", L"recvr"}, LR"( deliver recvr)"},
        QuotingCase{"Empty", {L"", L"x", L""}, LR"( "" x "")"},
        QuotingCase{"Spaces",
                    {L"two words", L" lead", L"tab\there"},
                    L" \"two words\" \" lead\" \"tab\there\""},
        QuotingCase{"LineBreak", {L"line\nbreak"}, L" \"line\nbreak\""},
        QuotingCase{"Quotes", {L"say \"hi\"", L"\""}, LR"( "say \"hi\"" "\"")"},
        // Backslashes mean nothing unless a quote follows them.
        QuotingCase{"BackslashesAlone", {LR"(C:\dir\file)", LR"(a\\b)"}, LR"( C:\dir\file a\\b)"},
        QuotingCase{
            "BackslashesBeforeAQuote", {LR"(a\"b)", LR"(a\\"b)"}, LR"( "a\\\"b" "a\\\\\"b")"},
        // Quoted for its space: the closing quote would be escaped by a trailing backslash.
        QuotingCase{"TrailingBackslash",
                    {LR"(C:\with space\)", LR"(end\\)"},
                    LR"( "C:\with space\\" end\\)"},
        QuotingCase{"TrailingBackslashesOfAQuotedArgument", {L"a b\\\\"}, LR"( "a b\\\\")"},
        QuotingCase{"NonAscii",
                    {L"h\u00E9llo", L"\u20AC \U0001F600"},
                    L" h\u00E9llo \"\u20AC \U0001F600\""}),
    [](const testing::TestParamInfo<QuotingCase>& info) { return std::string(info.param.name); });

// The same arguments as UTF-8, through a real start: the child's own parse of its command line
// gives each back whole.
TEST(CommandLine, EveryArgumentReachesTheChildWhole) {
    const std::vector<std::string> args{"",
                                        "two words",
                                        "say \"hi\"",
                                        R"(a\"b)",
                                        R"(end\\)",
                                        "C:\\with space\\",
                                        "line\nbreak",
                                        "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"};
    process::Command command = test_child("args");
    std::string expected;
    for (const std::string& arg : args) {
        command.arg(arg);
        expected += arg;
        expected += '\0';
    }
    const process::Output output = command.run();
    EXPECT_EQ(output.status.code, 0) << output.stderr_bytes;
    EXPECT_EQ(output.stdout_bytes, expected);
}

// Windows keeps one variable under any spelling: the fixture's HOME replaces a "Home", and a
// removal of SKRIM_SESSION_ID takes it whatever its case.
TEST(CommandEnvironment, ChangesTakeAnySpellingOfTheName) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"Process_Test_Home", L"C:\\old"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"process_test_session_id", L"inherited"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"PROCESS_TEST_VALUE", L"h\u00E9"));
    const process::Output output = test_child("env")
                                       .arg("PROCESS_TEST_HOME")
                                       .arg("PROCESS_TEST_SESSION_ID")
                                       .arg("process_test_value")
                                       .env("PROCESS_TEST_HOME", "C:\\new \xE2\x82\xAC")
                                       .env_remove("PROCESS_TEST_SESSION_ID")
                                       .run();
    SetEnvironmentVariableW(L"Process_Test_Home", nullptr);
    SetEnvironmentVariableW(L"process_test_session_id", nullptr);
    SetEnvironmentVariableW(L"PROCESS_TEST_VALUE", nullptr);
    EXPECT_EQ(output.stdout_bytes,
              "PROCESS_TEST_HOME=C:\\new \xE2\x82\xAC\nPROCESS_TEST_SESSION_ID unset\n"
              "process_test_value=h\xC3\xA9\n");
}

}  // namespace
