/*
 * Checks which tests a run selects, in what order, and how a seed changes that order, all against
 * one registry of six entries. A case turns its options into SelectionCriteria through with(),
 * passes them to select_tests and compares the names that come back as a plain list. The shuffle
 * cases take the full selection and reorder it in place. No registered function is called here, so
 * each entry can share the empty nothing().
 */
#include "run/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "run/shuffle.hpp"

namespace harness {
namespace {

void nothing() {}

// Changes one flag on default attributes, so the entry differs from a plain one in that flag
// alone.
TestAttributes ignored_attributes() {
    TestAttributes attributes;
    attributes.ignored = true;
    return attributes;
}

TestAttributes should_fail_attributes() {
    TestAttributes attributes;
    attributes.should_fail = true;
    return attributes;
}

// Deliberately out of order; "Zeta" sorts before lower-case names in byte order.
const std::array registry{
    TestEntry{"stop_all", nothing, {}},
    TestEntry{"setup", nothing, {}},
    TestEntry{"stop_nonexistent", nothing, {}},
    TestEntry{"Zeta", nothing, {}},
    TestEntry{"slow_network", nothing, ignored_attributes()},
    TestEntry{"setup_expected_to_fail", nothing, should_fail_attributes()},
};

// Keeps the order of the selection, so comparing the result checks the sorting as well as which
// tests were chosen.
std::vector<std::string> names(const Selection& selection) {
    std::vector<std::string> result;
    for (const TestEntry& test : selection.tests) {
        result.emplace_back(test.name);
    }
    return result;
}

struct SelectionCase {
    std::string description;
    SelectionCriteria options;
    // Listed in the order the selection must have; its length also gives the expected
    // filtered_out.
    std::vector<std::string> expected;
};

// An empty filter list selects everything, so with({}) leaves the choice to the skip list and the
// ignored option.
SelectionCriteria with(std::vector<std::string> filters, bool exact = false,
                       std::vector<std::string> skip = {}, RunIgnored ignored = RunIgnored::no,
                       bool exclude_should_fail = false) {
    SelectionCriteria options;
    options.filters = std::move(filters);
    options.exact = exact;
    options.skip = std::move(skip);
    options.run_ignored = ignored;
    options.exclude_should_fail = exclude_should_fail;
    return options;
}

TEST(Selection, FiltersSkipsAndSortsByName) {
    // In the row "skip after filters", "s" matches five of the six names and "_" then removes the
    // four that contain it, which leaves "setup".
    const std::vector<SelectionCase> cases{
        {"no filter selects all, in byte order",
         with({}),
         {"Zeta", "setup", "setup_expected_to_fail", "slow_network", "stop_all",
          "stop_nonexistent"}},
        {"substring filter", with({"stop"}), {"stop_all", "stop_nonexistent"}},
        {"any of several filters", with({"all", "Zet"}), {"Zeta", "stop_all"}},
        {"exact filter needs the whole name", with({"stop_all", "stop"}, true), {"stop_all"}},
        {"filter matching nothing", with({"nothing_like_this"}), {}},
        {"skip removes substring matches",
         with({}, false, {"stop", "set"}),
         {"Zeta", "slow_network"}},
        {"skip stays a substring match with --exact",
         with({"setup", "stop_all"}, true, {"set"}),
         {"stop_all"}},
        {"skip after filters", with({"s"}, false, {"_"}), {"setup"}},
        {"--ignored keeps only ignored tests",
         with({}, false, {}, RunIgnored::only),
         {"slow_network"}},
        {"--ignored with a filter", with({"stop"}, false, {}, RunIgnored::only), {}},
        {"--exclude-should-panic", with({"setup"}, false, {}, RunIgnored::no, true), {"setup"}},
    };
    for (const SelectionCase& row : cases) {
        SCOPED_TRACE(row.description);
        const Selection selection = select_tests(registry, row.options);
        EXPECT_EQ(names(selection), row.expected);
        // Whatever removes a test, it counts as filtered out: the filter "stop" keeps two of six,
        // so four are counted, and tests dropped by a skip or by --ignored add to the same number.
        EXPECT_EQ(selection.filtered_out, registry.size() - row.expected.size());
    }
}

// With RunIgnored::no the ignored test stays selected and flagged, so that it can still be
// reported; the other two values clear the flag. The registry is const, so the cleared flag exists
// only in the selection.
TEST(Selection, IgnoredOptionsDecideWhetherIgnoredTestsRun) {
    auto ignored_flag_of_slow_network = [](RunIgnored run_ignored) {
        const Selection selection = select_tests(registry, with({"slow"}, false, {}, run_ignored));
        EXPECT_EQ(selection.tests.size(), 1u);
        // A wrong size above is only recorded; on an empty selection at() throws instead of
        // reading past the end.
        return selection.tests.at(0).attributes.ignored;
    };
    EXPECT_TRUE(ignored_flag_of_slow_network(RunIgnored::no));
    EXPECT_FALSE(ignored_flag_of_slow_network(RunIgnored::yes));
    EXPECT_FALSE(ignored_flag_of_slow_network(RunIgnored::only));
}

// Selects afresh for each call, so the order depends on the seed and not on an earlier shuffle.
std::vector<std::string> shuffled_names(std::uint64_t seed) {
    Selection selection = select_tests(registry, SelectionCriteria{});
    shuffle_tests(selection.tests, seed);
    return names(selection);
}

TEST(Shuffle, SameSeedGivesSameOrderAndEveryTestOnce) {
    const std::vector<std::string> sorted = names(select_tests(registry, SelectionCriteria{}));
    const std::vector<std::string> first = shuffled_names(12345);
    EXPECT_EQ(shuffled_names(12345), first);
    // Sorting undoes the shuffle: if the lists are then equal, no name was lost or repeated.
    std::vector<std::string> resorted = first;
    std::sort(resorted.begin(), resorted.end());
    EXPECT_EQ(resorted, sorted);

    // Six names have 720 orders; among a handful of seeds some must differ from each other and
    // from the sorted order, or the seed is not used.
    bool some_differ = false;
    bool some_unsorted = false;
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        const auto order = shuffled_names(seed);
        // The seed behind `first`, 12345, is not among those of the loop. One differing order is
        // enough, so a seed that happens to repeat an order does no harm.
        some_differ = some_differ || order != first;
        some_unsorted = some_unsorted || order != sorted;
    }
    EXPECT_TRUE(some_differ);
    EXPECT_TRUE(some_unsorted);
}

TEST(Shuffle, SeedIsTheGivenOneOrTheClocks) {
    // The arguments are whether a shuffle was asked for, the given seed and the clock's value. A
    // given seed wins over the clock and is used even when the flag is false; with neither there
    // is no seed.
    EXPECT_EQ(shuffle_seed_for(false, std::nullopt, 99), std::nullopt);
    EXPECT_EQ(shuffle_seed_for(true, std::nullopt, 99), 99u);
    EXPECT_EQ(shuffle_seed_for(true, 5, 99), 5u);
    EXPECT_EQ(shuffle_seed_for(false, 5, 99), 5u);
}

}  // namespace
}  // namespace harness
