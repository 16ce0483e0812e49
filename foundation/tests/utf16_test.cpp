#include "foundation/utf16.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct Utf16Case {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class Utf16Test : public testing::TestWithParam<Utf16Case> {};

// Well-formed text goes both ways unchanged, each plane at its edges.
TEST_P(Utf16Test, ConvertsBothWays) {
    const Utf16Case& c = GetParam();
    EXPECT_EQ(foundation::utf16_from_utf8(c.bytes), c.text);
    EXPECT_EQ(foundation::utf8_from_utf16(c.text), c.bytes);
}

// The explicit length of 3 keeps the NUL and the b after it, which a bare literal would lose.
// U+FFFF is the last code point that fits one UTF-16 unit; U+10000 already takes a surrogate pair,
// and four bytes instead of three.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Test,
    testing::Values(Utf16Case{"Empty", "", u""},
                    Utf16Case{"Ascii", "C:\\tmp\\.tmpAb12Cd", u"C:\\tmp\\.tmpAb12Cd"},
                    Utf16Case{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                    Utf16Case{"TwoAndThreeBytes", "h\xC3\xA9llo \xE2\x82\xAC",
                              u"h\u00E9llo \u20AC"},
                    Utf16Case{"LastOfTheFirstPlane", "\xEF\xBF\xBF", u"\uFFFF"},
                    Utf16Case{"FirstBeyondTheFirstPlane", "\xF0\x90\x80\x80", u"\U00010000"},
                    Utf16Case{"Emoji", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
                    Utf16Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"}),
    [](const testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

// What is not well formed becomes U+FFFD: bytes as utf8_lossy replaces them, surrogates that
// have no pair one for one.
TEST(Utf16, ReplacesWhatIsNotWellFormed) {
    EXPECT_EQ(foundation::utf16_from_utf8("a\xFF"
                                          "b"),
              u"a\uFFFDb");
    // E1 80 is the start of a three-byte sequence and is replaced as one; C2 starts another that
    // never continues.
    EXPECT_EQ(foundation::utf16_from_utf8("\xE1\x80\xC2"), u"\uFFFD\uFFFD");
    EXPECT_EQ(foundation::utf16_from_utf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");

    // As a pair these give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Alone, separated or in the
    // wrong order, each becomes its own U+FFFD.
    const char16_t high = 0xD83D;
    const char16_t low = 0xDE00;
    EXPECT_EQ(foundation::utf8_from_utf16(std::u16string{u'a', high}), "a\xEF\xBF\xBD");
    EXPECT_EQ(foundation::utf8_from_utf16(std::u16string{low, u'b'}),
              "\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(foundation::utf8_from_utf16(std::u16string{high, u'x', low}),
              "\xEF\xBF\xBDx\xEF\xBF\xBD");
    EXPECT_EQ(foundation::utf8_from_utf16(std::u16string{low, high}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(foundation::utf8_from_utf16(std::u16string{high, low}), "\xF0\x9F\x98\x80");
}

// UTF-8 text is the path it names, in any script: the same path as the standard's own reading of
// UTF-8 gives, and back as the same bytes. Before, Windows read each byte as a character.
TEST(PathFromUtf8, IsThePathTheTextNames) {
    struct Case {
        std::string text;
        const char8_t* as_utf8;
    };
    const Case cases[] = {
        {"C:\\tmp/kiv", u8"C:\\tmp/kiv"},
        {"/home/Jos\xC3\xA9/.kiv", u8"/home/Jos\u00E9/.kiv"},
        {"\xE6\x9D\x8E \xE2\x82\xAC", u8"\u674E \u20AC"},
        {"\xF0\x9F\x98\x80", u8"\U0001F600"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = foundation::path_from_utf8(c.text);
        EXPECT_EQ(path, std::filesystem::path(c.as_utf8)) << c.text;
        EXPECT_EQ(path.string(), c.text);
    }
    // Bytes that are not UTF-8 stay as they are where a path is bytes; Windows, whose paths are
    // UTF-16, gets U+FFFD for them, as every other conversion gives it.
    const std::string broken =
        "a\xFF"
        "b";
    const bool bytes = sizeof(std::filesystem::path::value_type) == 1;
    EXPECT_EQ(foundation::path_from_utf8(broken).string(), bytes ? broken
                                                                 : "a\xEF\xBF\xBD"
                                                                   "b");
}

}  // namespace
