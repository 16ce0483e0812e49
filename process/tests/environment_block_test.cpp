// The child's environment: the caller's entries with the changes applied, names compared as
// each platform compares them.
#include "environment_block.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using EnvChange = process::Command::EnvChange;
using Entries = std::vector<std::string>;

// The POSIX rule: names match byte for byte, so "HOME" and "Home" are two variables.
bool exact(std::string_view first, std::string_view second) {
    return first == second;
}

// As Windows compares names, for the letters of these cases.
bool any_case(std::string_view first, std::string_view second) {
    // The sizes must be compared first: this form of std::equal takes its length from the first
    // range alone, so a shorter second name would be read past its end, and "HOME" would match
    // "HOMEDIR".
    return first.size() == second.size() &&
           std::equal(first.begin(), first.end(), second.begin(), [](char a, char b) {
               // The cast keeps a negative char away from std::tolower, which is undefined for
               // such values.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

struct BlockCase {
    const char* name;
    // The comparison is passed in rather than fixed by the platform, so the Windows and POSIX
    // rules are both tested on either system.
    process::SameName same_name;
    Entries entries;
    std::vector<EnvChange> changes;
    // Compared as a whole vector, so the position of each entry counts as well as its text.
    Entries expected;
};

class EnvironmentBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(EnvironmentBlock, AppliesTheChangesInOrder) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(process::apply_env_changes(c.entries, c.changes, c.same_name), c.expected);
}

// A set takes the place of the first match and drops later ones: X=1, A=2, X=3 with X set to "new"
// gives X=new, A=2. Without a match it goes to the end. The new entry takes its spelling from the
// change, so HOME=/h replaces Home=/a under the Windows rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentBlock,
    testing::Values(
        BlockCase{"SetReplacesInPlace",
                  exact,
                  {"A=1", "HOME=/old", "B=2"},
                  {{"HOME", "/new"}},
                  {"A=1", "HOME=/new", "B=2"}},
        BlockCase{"SetAddsAtTheEnd",
                  exact,
                  {"A=1"},
                  {{"KIV_HOME", "/h/.kiv"}},
                  {"A=1", "KIV_HOME=/h/.kiv"}},
        BlockCase{
            "SetDropsLaterCopies", exact, {"X=1", "A=2", "X=3"}, {{"X", "new"}}, {"X=new", "A=2"}},
        BlockCase{
            "RemoveDropsEveryCopy", exact, {"X=1", "A=2", "X=3"}, {{"X", std::nullopt}}, {"A=2"}},
        BlockCase{"EmptyValueIsSet", exact, {"A=1"}, {{"A", ""}}, {"A="}},
        BlockCase{"ValueMayHoldEquals", exact, {"A=1=2"}, {{"B", "x=y"}}, {"A=1=2", "B=x=y"}},
        BlockCase{"PrefixNameLeavesLongerNameAlone",
                  exact,
                  {"HOMEDIR=/d"},
                  {{"HOME", std::nullopt}},
                  {"HOMEDIR=/d"}},
        BlockCase{"PosixNamesDifferInCase",
                  exact,
                  {"Home=/a", "home=/b"},
                  {{"HOME", "/h"}},
                  {"Home=/a", "home=/b", "HOME=/h"}},
        // Windows: any spelling of the name is the same variable.
        BlockCase{"WindowsSetReplacesAnySpelling",
                  any_case,
                  {"Home=/a", "PATH=p", "home=/b"},
                  {{"HOME", "/h"}},
                  {"HOME=/h", "PATH=p"}},
        BlockCase{"WindowsRemoveDropsAnySpelling",
                  any_case,
                  {"skrim_session_id=1", "Skrim_Session_Id=2", "A=3"},
                  {{"SKRIM_SESSION_ID", std::nullopt}},
                  {"A=3"}},
        // The current folder of each drive, kept under a name that starts with "=".
        BlockCase{"WindowsDriveEntriesKeepTheirName",
                  any_case,
                  {"=C:=C:\\work", "=D:=D:\\"},
                  {{"=C:", std::nullopt}},
                  {"=D:=D:\\"}}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The search for "=" has to skip the first character: in "=C:=C:\work" it then stops at the
// fourth, giving "=C:", where a search from the start would give an empty name. An entry without
// such an "=" is all name, and an empty entry gives an empty name.
TEST(EntryName, RunsToTheFirstEqualsAfterTheFirstCharacter) {
    EXPECT_EQ(process::entry_name("HOME=/h"), "HOME");
    EXPECT_EQ(process::entry_name("A=b=c"), "A");
    EXPECT_EQ(process::entry_name("=C:=C:\\work"), "=C:");
    EXPECT_EQ(process::entry_name("NOVALUE"), "NOVALUE");
    EXPECT_EQ(process::entry_name(""), "");
}

}  // namespace
