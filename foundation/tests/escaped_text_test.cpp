/*
 * Checks two ways of turning arbitrary bytes into one line of visible text, each through a table
 * of input and expected output. One keeps valid UTF-8 and escapes quotes, backslashes, control
 * characters and invalid bytes; the other keeps only printable ASCII and writes everything else in
 * hex.
 */
#include "foundation/escaped_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
    const char* what;
    std::string bytes;
    std::string text;
};

TEST(EscapedText, ShowsEveryByteOnOneLine) {
    // The explicit length 6 is needed because the input starts with a NUL, which would otherwise
    // end the string at once. A broken sequence is escaped byte by byte, so the three bytes of a
    // surrogate give three escapes.
    const EscapeCase cases[] = {
        {"empty", "", ""},
        {"plain text stays", "SENT:recvr ok", "SENT:recvr ok"},
        {"quote and backslash", R"(say "a\b")", R"(say \"a\\b\")"},
        {"line ends and tab", "a\r\n\tb\n", R"(a\r\n\tb\n)"},
        {"other control characters", std::string("\0\x1b[0m\x7f", 6), R"(\x00\x1b[0m\x7f)"},
        {"valid multibyte text stays", "gr\xc3\xbc\xc3\x9f \xe2\x9c\x93 \xf0\x9f\x90\xa6",
         "gr\xc3\xbc\xc3\x9f \xe2\x9c\x93 \xf0\x9f\x90\xa6"},
        {"a replacement character of its own stays", "\xef\xbf\xbd", "\xef\xbf\xbd"},
        {"invalid bytes in hex", "\xff\xfe ok", R"(\xff\xfe ok)"},
        {"truncated sequence", "NO_PERCH:nosuch\xc3", R"(NO_PERCH:nosuch\xc3)"},
        {"surrogate, each byte", "\xed\xa0\x80!", R"(\xed\xa0\x80!)"},
        {"overlong slash, each byte", "\xc0\xaf", R"(\xc0\xaf)"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(foundation::escaped_text(c.bytes), c.text) << c.what;
    }
}

// What anyone typed or wrote into a file can never start a line of its own (a forged ACTIVE:,
// say) nor drive the terminal.
TEST(PrintableAscii, ShowsEveryByteOutsidePrintableAsciiInHex) {
    // Unlike the table above, line ends become \x0d and \x0a rather than \r and \n, and a
    // backslash stays single.
    const EscapeCase cases[] = {
        {"empty", "", ""},
        {"printable text stays, quote and backslash too", R"(id "a\b" ~)", R"(id "a\b" ~)"},
        {"line ends and tab", "a\r\n\tb", R"(a\x0d\x0a\x09b)"},
        {"other control characters", std::string("\0\x1b[0m\x7f", 6), R"(\x00\x1b[0m\x7f)"},
        {"each byte of a UTF-8 character", "gr\xc3\xbc", R"(gr\xc3\xbc)"},
        {"invalid bytes", "\xff ok", R"(\xff ok)"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(foundation::printable_ascii(c.bytes), c.text) << c.what;
    }
}

}  // namespace
