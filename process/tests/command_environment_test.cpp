/*
 * Starts a child with a list of environment changes and checks both what the child sees and that
 * the caller's own environment stays as it was. The fixture first puts three variables of the test
 * process into a known state, so the child's view is the inherited state plus the changes. Each
 * case feeds its changes to the command in order, runs it, and compares the lines the child prints
 * for the three names with a fixed text. Afterwards the test process reads its own variables
 * again, which must still hold the values from the setup.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/environment_variable.hpp"
#include "platform_expectations.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

constexpr const char* present = "PROCESS_TEST_PRESENT";
// Unset in the test process, so a value the child reports for it can come only from a change.
constexpr const char* absent = "PROCESS_TEST_ABSENT";
constexpr const char* other = "PROCESS_TEST_OTHER";

// One change: a value sets the variable, no value removes it.
using Change = std::pair<const char*, std::optional<std::string>>;

struct EnvironmentCase {
    const char* name;
    // Applied in list order, and a name may come twice: removing and then setting present to
    // "again" must end with "again", so the order must be kept.
    std::vector<Change> changes;
    const char* expected;  // what the child sees of present, absent and other
};

// The variables belong to the whole test process, so they are set afresh for each case and none
// depends on what ran before it.
class EnvironmentTest : public testing::TestWithParam<EnvironmentCase> {
  protected:
    // Made before any thread of the test exists, and undone after the last has ended.
    void SetUp() override {
        set_environment_variable(present, "original");
        set_environment_variable(other, "kept");
        // A null value unsets the variable, in case the test process was itself started with one
        // of this name.
        set_environment_variable(absent, nullptr);
    }
    void TearDown() override {
        // absent needs no undoing here: the setup leaves it unset, and the changes of a case go to
        // the command, not to this process.
        set_environment_variable(present, nullptr);
        set_environment_variable(other, nullptr);
    }
};

// Takes the same path for each case: name the variables to print, queue the changes, run, then
// compare the child's view and the caller's.
TEST_P(EnvironmentTest, ChangesReachTheChildAlone) {
    const EnvironmentCase& c = GetParam();
    process::Command command = test_child("env");
    // The child prints one line per name in this order, either NAME=value or "NAME unset", so the
    // expected texts depend on it.
    command.arg(present).arg(absent).arg(other);
    for (const auto& [name, value] : c.changes) {
        // Asks whether there is a value, not whether it is empty: "" goes to env and the child
        // prints "PROCESS_TEST_PRESENT=", while nullopt goes to env_remove and gives
        // "PROCESS_TEST_PRESENT unset".
        if (value) {
            command.env(name, *value);
        } else {
            command.env_remove(name);
        }
    }
    process::Output output = command.run();
    EXPECT_EQ(output.stdout_bytes, c.expected);

    // Checked after the run, so a start that changed the caller's environment to pass it on, and
    // did not restore it, would fail here.
    EXPECT_EQ(foundation::environment_variable(present), "original");
    EXPECT_EQ(foundation::environment_variable(absent), std::nullopt);
    EXPECT_EQ(foundation::environment_variable(other), "kept");
}

// Texts hold all three lines even when one variable changes, so a side effect on the others shows
// up. In SetAndRemoveTogether, absent becomes "one" and other is removed, while present still
// reads "original".
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentTest,
    testing::Values(EnvironmentCase{"Unchanged",
                                    {},
                                    "PROCESS_TEST_PRESENT=original\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"SetNew",
                                    {{absent, "new"}},
                                    "PROCESS_TEST_PRESENT=original\nPROCESS_TEST_ABSENT=new\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"Override",
                                    {{present, "changed"}},
                                    "PROCESS_TEST_PRESENT=changed\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"SetEmptyIsNotRemoved",
                                    {{present, ""}},
                                    "PROCESS_TEST_PRESENT=\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"Remove",
                                    {{present, std::nullopt}},
                                    "PROCESS_TEST_PRESENT unset\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"RemoveAbsent",
                                    {{absent, std::nullopt}},
                                    "PROCESS_TEST_PRESENT=original\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"SetAndRemoveTogether",
                                    {{absent, "one"}, {other, std::nullopt}},
                                    "PROCESS_TEST_PRESENT=original\nPROCESS_TEST_ABSENT=one\n"
                                    "PROCESS_TEST_OTHER unset\n"},
                    EnvironmentCase{"RemoveThenSet",
                                    {{present, std::nullopt}, {present, "again"}},
                                    "PROCESS_TEST_PRESENT=again\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"SetThenRemove",
                                    {{absent, "brief"}, {absent, std::nullopt}},
                                    "PROCESS_TEST_PRESENT=original\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    EnvironmentCase{"LastSetWins",
                                    {{present, "first"}, {present, "second"}},
                                    "PROCESS_TEST_PRESENT=second\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"},
                    // A name that is a prefix of another must not touch the longer one.
                    EnvironmentCase{"PrefixNameLeavesLongerNameAlone",
                                    {{"PROCESS_TEST", std::nullopt}, {"PROCESS_TEST_OTHE", "x"}},
                                    "PROCESS_TEST_PRESENT=original\nPROCESS_TEST_ABSENT unset\n"
                                    "PROCESS_TEST_OTHER=kept\n"}),
    [](const testing::TestParamInfo<EnvironmentCase>& info) {
        // Becomes part of the test's name, so it must be unique and hold only characters that
        // GoogleTest accepts there.
        return std::string(info.param.name);
    });

}  // namespace
