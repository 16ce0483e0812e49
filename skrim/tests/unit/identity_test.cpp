/*
 * Checks the order in which the sources of a perch id are consulted. A table feeds combinations of
 * explicit id, session and live-ids text to resolve_identity, with one shared list of registered
 * perches. A further test uses its own list, to tell an invalid id from an unregistered one.
 */
#include "skrim/identity.hpp"

#include <gtest/gtest.h>

namespace skrim {
namespace {

// "shared" stands twice to make a session ambiguous, and "blank" has an empty session that an
// empty session value must not match.
const std::vector<RegisteredPerch> registered_perches = {
    {"alpha", "session-a"}, {"beta", "session-b"}, {"twin1", "shared"},
    {"twin2", "shared"},    {"blank", ""},
};

// The text is joined without escaping, so last_used must hold no quote or backslash. "ids" lists
// only "x", yet "beta" resolves: last_used is checked against the registered perches, not against
// this list.
std::string live_ids(const std::string& last_used) {
    return R"({"ids":["x"],"last_used":")" + last_used + R"("})";
}

struct Case {
    const char* name;
    std::optional<std::string> explicit_id;
    std::optional<std::string> session;
    std::optional<std::string> live_json;
    std::optional<std::string> expected;
};

TEST(IdentityResolution, TakesTheFirstSourceThatNamesOnePerch) {
    // An unset optional is a source that is not there. A source that settles nothing hands over to
    // the next: session "other" matches no perch, so last_used "beta" wins.
    const Case cases[] = {
        {"explicit wins over a matching session", "mine", "session-a", live_ids("beta"), "mine"},
        {"explicit need not be registered", "unregistered", std::nullopt, std::nullopt,
         "unregistered"},
        {"session matches exactly one perch", std::nullopt, "session-b", live_ids("alpha"), "beta"},
        {"two perches share the session: last_used decides", std::nullopt, "shared",
         live_ids("alpha"), "alpha"},
        {"two perches share the session and nothing else", std::nullopt, "shared", std::nullopt,
         std::nullopt},
        {"empty session never matches a perch without one", std::nullopt, "", std::nullopt,
         std::nullopt},
        {"unknown session falls through to last_used", std::nullopt, "other", live_ids("beta"),
         "beta"},
        {"last_used must be registered", std::nullopt, std::nullopt, live_ids("ghost"),
         std::nullopt},
        {"last_used empty", std::nullopt, std::nullopt, live_ids(""), std::nullopt},
        {"last_used not a string", std::nullopt, std::nullopt, R"({"last_used":5})", std::nullopt},
        {"live ids not JSON", std::nullopt, std::nullopt, "{broken", std::nullopt},
        {"live ids not an object", std::nullopt, std::nullopt, R"(["alpha"])", std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        IdentitySources sources{c.explicit_id, c.session, c.live_json, registered_perches};
        EXPECT_EQ(resolve_identity(sources), c.expected) << c.name;
    }
}

TEST(IdentityResolution, LastUsedThatIsNoValidIdIsIgnoredEvenIfListed) {
    // The id is registered here, so only the check of its form can turn it down.
    std::vector<RegisteredPerch> perches = {{"../x", ""}};
    IdentitySources sources{std::nullopt, std::nullopt, live_ids("../x"), perches};
    EXPECT_EQ(resolve_identity(sources), std::nullopt);
}

}  // namespace
}  // namespace skrim
