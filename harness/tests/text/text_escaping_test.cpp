#include "text/text_escaping.hpp"

#include <gtest/gtest.h>

#include <string>

namespace harness {
namespace {

const std::string replacement = "\xEF\xBF\xBD";

// Invalid UTF-8 in captured output reads the same in every report: one U+FFFD per maximal
// invalid subpart, as the stream text of child output has it.
TEST(TextEscaping, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a" + replacement + "b"},
        // A truncated three-byte sequence is one subpart, not two bytes.
        {"x\xE2\x82y", "x" + replacement + "y"},
        {"\xF0\x9F\x98", replacement},
        // Bytes that can never start a sequence stand alone.
        {"\xC0\xAF", replacement + replacement},
        {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
        {"\xE2\x82\xE2\x82\xAC", replacement + "\xE2\x82\xAC"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(json_escape(row.bytes), row.text);
        EXPECT_EQ(xml_escape(row.bytes), row.text);
    }
}

TEST(TextEscaping, JsonEscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(json_escape("\"q\" \\ \b\f\n\r\t\x01\x1f\x7f"),
              "\\\"q\\\" \\\\ \\b\\f\\n\\r\\t\\u0001\\u001f\\u007f");
}

TEST(TextEscaping, XmlEscapesMarkupAndReplacesWhatXmlCannotHold) {
    EXPECT_EQ(xml_escape("<a href=\"x\">'&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;");
    EXPECT_EQ(xml_escape("tab\tline\ncr\r"), "tab\tline\ncr\r");
    EXPECT_EQ(xml_escape(std::string("nul\0bell\x07", 9)),
              "nul" + replacement + "bell" + replacement);
}

}  // namespace
}  // namespace harness
