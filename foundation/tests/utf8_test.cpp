/*
 * Checks the lossy decoding of UTF-8 and the validity test against one table. Each row gives input
 * bytes and the expected text, and the expected validity follows from whether the two are equal,
 * so a row covers both functions. Input that already holds U+FFFD would not show a replacement by
 * its presence, so it has a test of its own.
 */
#include "foundation/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// A macro and not a constant, because adjacent string literals join at compile time: "ab" FFFD is
// one literal.
#define FFFD "\xEF\xBF\xBD"

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class StreamTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(StreamTextTest, ReplacesEachMaximalInvalidSubpart) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(foundation::utf8_lossy(c.bytes), c.text);
    // None of the inputs holds a U+FFFD of its own, so only unchanged input is well formed.
    EXPECT_EQ(foundation::is_valid_utf8(c.bytes), c.bytes == c.text);
}

// The number of replacements depends on how far a sequence could still have become valid. F1 80 80
// is a good start cut short and gives one. E0 must be followed by A0 to BF, so in E0 80 the two
// bytes are replaced separately. F4 allows at most 8F next, so F4 90 80 80 gives four. ED 9F BF is
// U+D7FF and stays, while ED A0 would begin a surrogate and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamTextTest,
    testing::Values(
        DecodeCase{"Empty", "", ""}, DecodeCase{"Ascii", "SENT:recvr\n", "SENT:recvr\n"},
        DecodeCase{"EmbeddedNul", std::string("a\0b", 3), std::string("a\0b", 3)},
        DecodeCase{"ValidMultibyte", "h\xC3\xA9llo \xE2\x82\xAC", "h\xC3\xA9llo \xE2\x82\xAC"},
        DecodeCase{"ValidFourBytes", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        DecodeCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        DecodeCase{"LastBeforeSurrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        DecodeCase{"TruncatedTwoAtEnd", "ab\xC3", "ab" FFFD},
        DecodeCase{"TruncatedThreeBeforeAscii", "\xE2\x82x", FFFD "x"},
        DecodeCase{"TruncatedFourBeforeAscii",
                   "\xF0\x90\x80"
                   "A",
                   FFFD "A"},
        DecodeCase{"TruncatedFourAtEnd", "\xF1\x80\x80", FFFD},
        DecodeCase{"TruncatedThenTruncated", "\xE1\x80\xC2", FFFD FFFD},
        DecodeCase{"LoneContinuations", "\x80\xBF", FFFD FFFD},
        DecodeCase{"OverlongTwoBytes", "\xC0\xAF", FFFD FFFD},
        DecodeCase{"OverlongC1", "\xC1\xBF", FFFD FFFD},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80", FFFD FFFD},
        DecodeCase{"OverlongThreeBytesFull", "\xE0\x80\xAF", FFFD FFFD FFFD},
        DecodeCase{"OverlongFourBytes", "\xF0\x80\x80\x80", FFFD FFFD FFFD FFFD},
        DecodeCase{"Surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
        DecodeCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
        DecodeCase{"BytesF5ToFF", "\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF",
                   FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD},
        DecodeCase{"F5WithContinuation", "\xF5\x80", FFFD FFFD},
        DecodeCase{"InvalidBetweenText",
                   "a\xFF"
                   "b",
                   "a" FFFD "b"},
        // The example of the Unicode standard's Table 3-8.
        DecodeCase{"UnicodeTableExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                   "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Finding U+FFFD in the output therefore does not prove that the input was malformed.
TEST(StreamText, ReplacementCharacterOfTheInputStaysValid) {
    EXPECT_EQ(foundation::utf8_lossy(FFFD), FFFD);
    EXPECT_TRUE(foundation::is_valid_utf8(FFFD));
}

}  // namespace
