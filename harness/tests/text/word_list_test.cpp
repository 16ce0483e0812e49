/*
 * Checks that word_list puts one separator between words and another before the last, for lists of
 * none to three words.
 */
#include "text/word_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace harness {
namespace {

TEST(WordList, LastSeparatorStandsOnlyBeforeTheLastWord) {
    // Empty words keep their separators, as the last row shows.
    const struct {
        std::vector<std::string_view> words;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{"pretty"}, "pretty"},
        {{"json", "junit"}, "json and junit"},
        {{"pretty", "terse", "json"}, "pretty, terse and json"},
        {{"", "x", ""}, ", x and "},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(word_list(row.words, ", ", " and "), row.text);
    }
}

}  // namespace
}  // namespace harness
