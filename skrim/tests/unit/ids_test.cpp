/*
 * Checks which ids are accepted, how an invalid one is reported, and which ids count as workers.
 * Accepted and rejected ids meet at the length limit, 64 characters against 65. The error tests
 * look at the message text as well as the exit code, because that text repeats input from the
 * user.
 */
#include "skrim/ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skrim/errors.hpp"

namespace skrim {
namespace {

TEST(IdValidation, AcceptsTheAllowedAlphabetUpTo64Characters) {
    for (const std::string& id : std::vector<std::string>{
             "a", "testid", "A-Z_a.z-0_9", "a..b", "trailing-", "x-w1", std::string(64, 'k')}) {
        EXPECT_TRUE(is_valid_id(id)) << id;
    }
}

TEST(IdValidation, RejectsAnythingThatCouldEscapeOrConfuseAPath) {
    // The explicit length keeps the NUL and the "b"; built from the literal alone the string would
    // end at "a", which is a valid id.
    const std::string with_nul("a\0b", 3);
    for (const std::string& id :
         {std::string(), std::string("."), std::string(".."), std::string(".hidden"),
          std::string("-"), std::string("-leading-dash"), std::string("--all"), std::string("../x"),
          std::string("a/b"), std::string("/abs"), std::string("a b"), std::string("tab\t"),
          std::string("line\n"), std::string("caf\xc3\xa9"), std::string("a*"), with_nul,
          std::string(65, 'k')}) {
        EXPECT_FALSE(is_valid_id(id)) << id;
    }
}

TEST(IdValidation, RequireValidIdIsABadArgumentWithoutUsageText) {
    try {
        require_valid_id("../x", "perch id");
        // Reached only when nothing was thrown; FAIL() records the failure and leaves the test.
        FAIL() << "no error for ../x";
    } catch (const SkrimError& error) {
        EXPECT_EQ(error.exit_code(), exit_usage);
        std::string text = error.what();
        EXPECT_NE(text.find("'../x'"), std::string::npos) << text;
        // Leaving out the first letter covers both "Usage" and "usage".
        EXPECT_EQ(text.find("sage"), std::string::npos) << text;
    }
    EXPECT_NO_THROW(require_valid_id("fine", "perch id"));
}

// An id comes from the command line: echoed whole, a long one floods the terminal and one with a
// line feed could forge a status line. It is cut to a short prefix and shown escaped.
TEST(IdValidation, AnInvalidIdIsEchoedCutAndEscaped) {
    // The line feed comes after 1000 characters, far beyond the 32 that are echoed, so this id
    // tests the cut.
    const std::string id = std::string(1000, 'a') + "\nREADY:forged";
    try {
        require_valid_id(id, "perch id");
        FAIL() << "no error for a 1000-character id";
    } catch (const SkrimError& error) {
        std::string text = error.what();
        EXPECT_LT(text.size(), 200u) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_NE(text.find("'" + std::string(32, 'a') + "...'"), std::string::npos) << text;
    }
    try {
        // At 9 characters this id is not cut, so its line feed reaches the message and must show
        // up as the four characters \x0a.
        require_valid_id("a\nREADY:x", "perch id");
        FAIL() << "no error for an id with a line feed";
    } catch (const SkrimError& error) {
        EXPECT_NE(std::string(error.what()).find(R"('a\x0aREADY:x')"), std::string::npos)
            << error.what();
    }
}

TEST(WorkerIds, AreAParentIdWithDashWAndDigits) {
    struct Case {
        const char* id;
        bool worker;
    };
    // The parent may contain dashes itself and the number may start with zeros, as in "a-b-w007".
    // "w1" has no parent, "x-w" no digits, and "x-w1a" goes on after them.
    for (const Case& c :
         {Case{"testbird-w1", true}, Case{"x-w12", true}, Case{"a-b-w007", true},
          Case{"testbird", false}, Case{"w1", false}, Case{"x-w", false}, Case{"x-wa1", false},
          Case{"x_w1", false}, Case{"x-W1", false}, Case{"x-w1a", false}}) {
        EXPECT_EQ(is_worker_id(c.id), c.worker) << c.id;
    }
}

}  // namespace
}  // namespace skrim
